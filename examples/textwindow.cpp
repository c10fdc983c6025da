// Text through device 6 in the 16-colour 640 x 480 mode: a title bar, a
// window that scrolls a log of lines, and a status line recoloured in place.
// Built against the simulated platform it runs on a PC, and
// PIRT_SIM_SCREENSHOT keeps what it drew.
#include <pirt.h>

namespace {

void say(const char *s) {
    while (*s != 0) intr8(6, static_cast<uint8_t>(*s++));
}

}  // namespace

extern "C" int32_t progrm(void) {
    intr45(18);  // 640 x 480, 16 colours: 80 x 30 cells
    intr69(0x1F);
    intr70(0, 0, 79, 0, 0, -1);
    say(" pirt - text on the graphics screen");
    intr69(0x17);  // light grey on blue
    intr70(2, 2, 77, 24, 0, -1);
    for (int32_t i = 1; i <= 40; ++i) {  // more lines than the window holds: it scrolls
        say("log line ");
        intr11(6, i);
        say(": the window wraps, scrolls and keeps its frame; ");
        if (i % 3 == 0) say("long lines run on to the next row of the window.");
        say("\r\n");
    }
    intr69(0x07);
    intr70(0, 27, 79, 27, 2, -1);
    say(" status: 40 lines written   F1 help   F10 quit");
    intr72(9, 27, 16, 27, 0x4E);  // "40 lines" in yellow on red
    *(int32_t *)heaplo = 0;
    return 0;  // the runtime waits for a key, then gives the text screen back
}
