// The span blends eight pixels at a time with NEON, which every board that
// runs the armhf build has but the Pi 1 and Zero: vld4 parts the pixels
// into planes of blue, green, red and alpha, a product of two bytes is
// widened to 16 bits, and the same floor(c * A / 256) + floor(old * (255 -
// A) / 256) as blend() is narrowed back. Built for NEON whatever the
// build's baseline; start-up uses it only where the kernel reports NEON.
#include <arm_neon.h>

#include "graphics/draw/blend.h"

namespace {

// floor(v * m / 256) in each lane.
inline uint8x8_t share(uint8x8_t v, uint8x8_t m) { return vshrn_n_u16(vmull_u8(v, m), 8); }

void fill8(uint8_t *p, uint32_t colour, uint32_t n) {
    uint32_t a = colour >> 24, mine = rt::blend(colour, 0);  // the colour's share, the same everywhere
    const uint8x8_t theirs = vdup_n_u8(uint8_t(255 - a)), opaque = vdup_n_u8(0xFF);
    const uint8x8_t b = vdup_n_u8(uint8_t(mine)), g = vdup_n_u8(uint8_t(mine >> 8)), r = vdup_n_u8(uint8_t(mine >> 16));
    uint32_t i = 0;
    for (; i + 8 <= n; i += 8, p += 32) {
        uint8x8x4_t px = vld4_u8(p);
        px.val[0] = vadd_u8(b, share(px.val[0], theirs));
        px.val[1] = vadd_u8(g, share(px.val[1], theirs));
        px.val[2] = vadd_u8(r, share(px.val[2], theirs));
        px.val[3] = opaque;
        vst4_u8(p, px);
    }
    rt::scalarspans.fill(p, colour, n - i);
}

void row8(uint8_t *to, const uint8_t *from, uint32_t n) {
    const uint8x8_t opaque = vdup_n_u8(0xFF);
    uint32_t i = 0;
    for (; i + 8 <= n; i += 8, to += 32, from += 32) {
        uint8x8x4_t c = vld4_u8(from), old = vld4_u8(to);
        uint8x8_t a = c.val[3], others = vmvn_u8(a);
        for (int k = 0; k < 3; ++k) old.val[k] = vadd_u8(share(c.val[k], a), share(old.val[k], others));
        old.val[3] = opaque;
        vst4_u8(to, old);
    }
    rt::scalarspans.row(to, from, n - i);
}

}  // namespace

namespace rt {

const blendspans vectorspans = {fill8, row8};

}  // namespace rt
