// Device 8, a ring of 256 bytes in memory that keeps the last 255 characters
// written. Reading does not remove characters; writing over them and opening
// for output do. The command line of every run is appended to it.
#include "devices.h"

#include "core/core.h"

namespace rt {

namespace {

int32_t next(int32_t i) { return (i + 1) & 0xFF; }

}  // namespace

int32_t psopno(int32_t) {
    dseg.pswrite = dseg.psstart = dseg.psread = 0;
    return 0;
}

int32_t psopni(int32_t) {
    dseg.psread = dseg.psstart;
    return 0;
}

int32_t psin(int32_t) {
    int32_t c = endofinput;
    if (dseg.psread != dseg.pswrite) {
        c = dseg.pbuf[dseg.psread];
        dseg.psread = next(dseg.psread);
    }
    dseg.lastch = c;
    return c;
}

int32_t psout(int32_t c) {
    dseg.pbuf[dseg.pswrite] = static_cast<uint8_t>(c);
    dseg.pswrite = next(dseg.pswrite);
    // Wrapped onto the oldest character: drop it, and move a reader that
    // was about to read it on to the oldest one kept.
    if (dseg.pswrite == dseg.psstart) dseg.psstart = next(dseg.psstart);
    if (dseg.pswrite == dseg.psread) dseg.psread = next(dseg.psread);
    return 0;
}

}  // namespace rt
