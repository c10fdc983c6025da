// Pages flipped as fast as they go at 1280 x 720 x 16: each frame draws a
// band that moves on the hidden page and shows it. Prints the frames drawn
// each second ("FPS 812.4") after the number of frames its argument gives
// (default 600); for the viewer's benchmark.
#include <pirt.h>

extern "C" int32_t progrm(void) {
    int32_t frames = 0;
    for (int32_t c = intr7(8); c >= '0' && c <= '9'; c = intr7(8)) frames = frames * 10 + (c - '0');
    if (frames == 0) frames = 600;
    intr84(1280, 720, 16);
    uint32_t t0 = static_cast<uint32_t>(intr82());
    for (int32_t f = 0; f < frames; ++f) {
        int32_t page = f & 1;
        uint8_t *p = dseg.framebuf + static_cast<uint32_t>(page) * 1280 * 720 * 2;
        intr101(p, f, 1280 * 720 * 2);  // the whole page changes
        int32_t y = (f * 7) % 700 + static_cast<int32_t>(page) * 720;
        for (int32_t r = 0; r < 20; ++r) {
            intr43(0, y + r);
            intr42(1279, y + r, 0xF800);
        }
        intr99(page);
    }
    uint32_t us = static_cast<uint32_t>(intr82()) - t0;
    intr71(0, reinterpret_cast<const uint8_t *>("FPS \0"));
    intr52(1, 1);
    intr48(0, frames / (us * 1e-6));
    intr9(0);
    return 0;
}
