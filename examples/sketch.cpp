// A sketch pad for the viewer: a title in graphics text, a frame of lines and
// the mouse pointer on a 640 x 480 screen of 256 colours. Where the left
// button is down the pointer leaves a dot; each key read is named on the
// console with the key state of that moment ("KEY 97 STATE 0") and shown on
// the screen. q ends it (and, as the mode changed, the next key brings the
// text screen back). It waits for the vertical blank between looks, so it
// sleeps while nothing happens.
#include <pirt.h>

namespace {

void say(int32_t dev, const char *s) {
    while (*s != 0) intr8(dev, static_cast<uint8_t>(*s++));
}

}  // namespace

extern "C" int32_t progrm(void) {
    intr84(640, 480, 8);
    intr69(0x0F);  // white on black
    intr43(8, 8);
    say(6, "SKETCH: draw with the left button, q ends");
    intr43(4, 30);
    intr42(635, 30, 4);
    intr42(635, 475, 4);
    intr42(4, 475, 4);
    intr42(4, 30, 4);
    for (int32_t i = 0; i < 16; ++i) {
        intr43(20 + 30 * i, 60);
        intr42(40 + 30 * i, 120, i);
    }
    intr85();
    intr77(-1);
    int32_t keys = 0;
    for (;;) {
        intr78();
        if (dseg.micebut & 1) {
            intr77(0);  // drawn with the pointer hidden, as a paint program does
            intr41(dseg.micex, dseg.micey, 14);
            intr77(-1);
        }
        while (intr33() != 0) {
            int32_t k = intr89();
            if (k == 'q') {
                intr77(0);
                return 0;
            }
            say(0, "KEY ");
            intr11(0, k);
            say(0, " STATE ");
            intr11(0, intr93());
            intr9(0);
            intr43(8 + 8 * (keys++ % 70), 450);
            intr8(6, k >= 32 && k < 127 ? k : '?');
        }
        intr98();
    }
}
