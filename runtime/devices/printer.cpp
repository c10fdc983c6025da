// The printer devices on one handle: device 2 sends each byte at once and
// loses it without notice when the printer is missing; device 5 collects
// 256-byte blocks and reports a failed block or flush as error 3.
#include "devices.h"

#include "core/core.h"
#include "platform/platform.h"

namespace rt {

namespace {

constexpr int32_t prbufsize = sizeof dseg.prbuf;

}  // namespace

int32_t prout(int32_t c) {
    uint8_t b = static_cast<uint8_t>(c);
    (void)pf::write(dseg.printfd, &b, 1);
    return 0;
}

int32_t openo5(int32_t) {
    dseg.prinx = 0;
    return 0;
}

// A short block write loses the block.
int32_t prout5(int32_t c) {
    dseg.prbuf[dseg.prinx++] = static_cast<uint8_t>(c);
    if (dseg.prinx >= prbufsize) {
        dseg.prinx = 0;
        if (pf::write(dseg.printfd, dseg.prbuf, prbufsize) != prbufsize) error(3);
    }
    return 0;
}

// A short flush keeps the bytes for the next close or block.
int32_t close5(int32_t) {
    if (dseg.prinx <= 0) return 0;
    if (pf::write(dseg.printfd, dseg.prbuf, dseg.prinx) == dseg.prinx)
        dseg.prinx = 0;
    else
        error(3);
    return 0;
}

}  // namespace rt
