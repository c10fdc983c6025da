// The printer devices on one handle: device 2 sends each byte at once,
// device 5 collects 256-byte blocks; a byte, block or flush the printer does
// not take (none attached, out of paper) is error 3.
#include "block.h"
#include "core/core.h"
#include "devices.h"
#include "platform/platform.h"

namespace rt {

namespace {

block prblock() { return {dseg.prbuf, sizeof dseg.prbuf, &dseg.prinx}; }

}  // namespace

int32_t prout(int32_t c) {
    uint8_t b = static_cast<uint8_t>(c);
    if (writeall(dseg.printfd, &b, 1) != 1) error(errio);
    return 0;
}

int32_t openo5(int32_t) {
    dseg.prinx = 0;
    return 0;
}

int32_t prout5(int32_t c) {
    blockput(prblock(), dseg.printfd, static_cast<uint8_t>(c));
    return 0;
}

int32_t close5(int32_t) {
    blockflush(prblock(), dseg.printfd);
    return 0;
}

// Dying of a signal: the printer's waiting block goes out as it is.
void rescue5() {
    if (dseg.prinx <= 0 || dseg.prinx > static_cast<int32_t>(sizeof dseg.prbuf)) return;
    writenowait(dseg.printfd, dseg.prbuf, static_cast<size_t>(dseg.prinx));  // a stalled printer holds nothing up
    dseg.prinx = 0;
}

}  // namespace rt
