// A sketch pad for the viewer: a title in graphics text, a frame of lines and
// the mouse pointer on a 640 x 480 screen of 256 colours (or of the depth its
// argument gives: 16 or 32). Where the left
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

int32_t depth = 8;

// The first 16 colours of the default palette.
constexpr uint32_t ega[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                              0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// Colour i of them as the depth takes it: the index at 8 bits, red 5 green 6
// blue 5 at 16, opaque 0xRRGGBB at 32.
int32_t colour(int32_t i) {
    if (depth == 8) return i;
    uint32_t rgb = ega[i & 15];
    if (depth == 32) return static_cast<int32_t>(0xFF000000 | rgb);
    return static_cast<int32_t>((rgb >> 19 & 31) << 11 | (rgb >> 10 & 63) << 5 | (rgb >> 3 & 31));
}

}  // namespace

extern "C" int32_t progrm(void) {
    int32_t asked = 0;  // the first argument, if any: the depth (8, 16 or 32)
    for (int32_t c = intr7(8); c >= '0' && c <= '9'; c = intr7(8)) asked = asked * 10 + (c - '0');
    depth = asked == 16 || asked == 32 ? asked : 8;
    intr84(640, 480, depth);
    intr69(colour(15));  // white, on black where the depth has a background
    intr43(8, 8);
    say(6, "SKETCH: draw with the left button, q ends");
    intr43(4, 30);
    intr42(635, 30, colour(4));
    intr42(635, 475, colour(4));
    intr42(4, 475, colour(4));
    intr42(4, 30, colour(4));
    for (int32_t i = 0; i < 16; ++i) {
        intr43(20 + 30 * i, 60);
        intr42(40 + 30 * i, 120, colour(i));
    }
    intr85();
    intr77(-1);
    int32_t keys = 0;
    for (;;) {
        intr78();
        if (dseg.micebut & 1) {
            intr77(0);  // drawn with the pointer hidden, as a paint program does
            intr41(dseg.micex, dseg.micey, colour(14));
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
