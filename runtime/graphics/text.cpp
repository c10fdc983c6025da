// Graphics text: its colours and its window. Characters on device 6 join
// here with the fonts.
#include "arith/arith.h"
#include "core/core.h"
#include "graphics.h"

namespace rt {

void fullwind() {
    dseg.windx0 = 0;
    dseg.windy0 = 0;
    dseg.windx1 = static_cast<int32_t>(static_cast<uint32_t>(dseg.scrwidth) >> 3) - 1;
    dseg.windy1 = static_cast<int32_t>(udiv(static_cast<uint32_t>(dseg.scrheight),
                                             static_cast<uint32_t>(dseg.fontheight)).quot) - 1;
}

int32_t openo6(int32_t) {
    dseg.attrib = dseg.scrdepth <= 16 ? 7 : static_cast<int32_t>(0xFFAAAAAA);
    dseg.penx = 0;
    dseg.peny = 0;
    dseg.windmode = 0;
    fullwind();
    return 0;
}

}  // namespace rt

extern "C" void intr69(int32_t attribute) { dseg.attrib = attribute; }
