// For the browser test: a white box drawn on an emulated screen and never
// shown by a frame of the program's (no vertical-blank wait, no page show),
// then half a second's sleep and a key wait. Only the emulated screen's
// timer can show the box before the key comes.
#include <pirt.h>

extern "C" int32_t progrm(void) {
    intr84(320, 200, 16);
    for (int32_t y = 50; y < 100; ++y)
        for (int32_t x = 100; x < 200; ++x) dseg.framebuf[(y * 320 + x) * 2] = 0xFF, dseg.framebuf[(y * 320 + x) * 2 + 1] = 0xFF;
    intr94(500000);
    intr7(1);
    return 0;
}
