// The board's span routines with NEON, which every board that runs the
// armhf build has but the Pi 1 and Zero: the blends of depth 32 (vld4
// parts the pixels into planes of blue, green, red and alpha, a product of
// two bytes is widened to 16 bits, and the same floor(c * A / 256) +
// floor(old * (255 - A) / 256) as blend() is narrowed back), the plain
// fills, the image rows' copy and the present's widening. Built for NEON
// whatever the build's baseline; start-up uses it only where the kernel
// reports NEON.
#include <arm_neon.h>
#include <stddef.h>

#include "graphics/draw/blend.h"
#include "graphics/draw/draw.h"
#include "graphics/screen/pixels.h"

namespace {

// floor(v * m / 256) in each lane.
inline uint8x8_t share(uint8x8_t v, uint8x8_t m) { return vshrn_n_u16(vmull_u8(v, m), 8); }

// Each colour byte less one, saturating, and the top byte 0xFF: the blend
// with no share on one side (blend.h, dimmed), four pixels a register. The
// two constants are made once, outside the loops.
struct dimmer {
    uint8x16_t one = vreinterpretq_u8_u32(vdupq_n_u32(0x00010101));
    uint8x16_t top = vreinterpretq_u8_u32(vdupq_n_u32(0xFF000000));
    uint8x16_t operator()(uint8x16_t v) const { return vorrq_u8(vqsubq_u8(v, one), top); }
};

// n pixels dimmed in place: a fill of a colour of alpha 0.
void dimfill(uint8_t *p, uint32_t n) {
    const dimmer dim;
    uint32_t i = 0;
    for (; i + 16 <= n; i += 16, p += 64) {
        uint8x16_t a = vld1q_u8(p), b = vld1q_u8(p + 16), c = vld1q_u8(p + 32), d = vld1q_u8(p + 48);
        vst1q_u8(p, dim(a));
        vst1q_u8(p + 16, dim(b));
        vst1q_u8(p + 32, dim(c));
        vst1q_u8(p + 48, dim(d));
    }
    rt::scalarspans.fill(p, 0, n - i);
}

// True when all 32 alpha bytes of two planes are 255.
inline bool opaque32(uint8x16_t a, uint8x16_t b) {
    uint8x16_t both = vandq_u8(a, b);
    uint32x2_t w = vreinterpret_u32_u8(vand_u8(vget_low_u8(both), vget_high_u8(both)));
    return (vget_lane_u32(w, 0) & vget_lane_u32(w, 1)) == ~0u;
}

// floor(c * a / 256) + floor(old * (255 - a) / 256) in sixteen lanes.
inline uint8x16_t mix16(uint8x16_t c, uint8x16_t old, uint8x16_t a, uint8x16_t others) {
    uint8x8_t lo = vadd_u8(share(vget_low_u8(c), vget_low_u8(a)), share(vget_low_u8(old), vget_low_u8(others)));
    uint8x8_t hi = vadd_u8(share(vget_high_u8(c), vget_high_u8(a)), share(vget_high_u8(old), vget_high_u8(others)));
    return vcombine_u8(lo, hi);
}

void fill8(uint8_t *p, uint32_t colour, uint32_t n) {
    if (colour >> 24 == 0) {
        dimfill(p, n);
        return;
    }
    if (colour >> 24 == 0xFF) {  // the same value everywhere
        rt::scalarspans.fill(p, colour, n);
        return;
    }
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

// Eight pixels blended from `from` onto `to`.
inline void blend8(uint8_t *to, const uint8_t *from) {
    uint8x8x4_t c = vld4_u8(from), old = vld4_u8(to);
    uint8x8_t a = c.val[3], others = vmvn_u8(a);
    for (int k = 0; k < 3; ++k) old.val[k] = vadd_u8(share(c.val[k], a), share(old.val[k], others));
    old.val[3] = vdup_n_u8(0xFF);
    vst4_u8(to, old);
}

// Sixteen pixels blended from `from` onto `to`: a call of its own, so that
// the compiler does not start its products before it is known to be needed.
[[gnu::noinline]] void blend16(uint8_t *to, const uint8_t *from) {
    uint8x16x4_t c = vld4q_u8(from), old = vld4q_u8(to);
    uint8x16_t others = vmvnq_u8(c.val[3]);
    old.val[0] = mix16(c.val[0], old.val[0], c.val[3], others);
    old.val[1] = mix16(c.val[1], old.val[1], c.val[3], others);
    old.val[2] = mix16(c.val[2], old.val[2], c.val[3], others);
    old.val[3] = vdupq_n_u8(0xFF);
    vst4q_u8(to, old);
}

// 32 pixels a step, parted into planes: where all are opaque (a scroll of
// a picture drawn in opaque colours, the common case) each colour byte
// moves less one, saturating (blend.h, dimmed), without reading the old
// pixels; else the old pixels are read and blended.
void row8(uint8_t *to, const uint8_t *from, uint32_t n) {
    const uint8x16_t one = vdupq_n_u8(1);
    for (const uint8_t *end = from + size_t{n / 32} * 128; from != end; from += 128, to += 128) {
        uint8x16x4_t c = vld4q_u8(from), d = vld4q_u8(from + 64);
        if (opaque32(c.val[3], d.val[3])) {
            c.val[0] = vqsubq_u8(c.val[0], one);
            c.val[1] = vqsubq_u8(c.val[1], one);
            c.val[2] = vqsubq_u8(c.val[2], one);
            d.val[0] = vqsubq_u8(d.val[0], one);
            d.val[1] = vqsubq_u8(d.val[1], one);
            d.val[2] = vqsubq_u8(d.val[2], one);
            vst4q_u8(to, c);  // their alpha planes are all 255 already
            vst4q_u8(to + 64, d);
            continue;
        }
        blend16(to, from);
        blend16(to + 64, from + 64);
    }
    n %= 32;
    for (; n >= 8; to += 32, from += 32, n -= 8) blend8(to, from);
    rt::scalarspans.row(to, from, n);
}

// One pixel blended at p, its four lanes in one register: the same
// products as the spans', without the scalar form's masks and shifts.
// The old pixel is read and the new one written by the vector unit itself,
// with no move through the core's registers (slow on the Pi's cores).
inline void blendone(uint8_t *p, uint32_t colour) {
    uint32_t *at = reinterpret_cast<uint32_t *>(p);  // (element accesses: any alignment)
    uint8x8_t c = vreinterpret_u8_u32(vdup_n_u32(colour)), o = vreinterpret_u8_u32(vld1_dup_u32(at));
    uint8x8_t a = vdup_lane_u8(c, 3);
    uint8x8_t mixed = vorr_u8(vadd_u8(share(c, a), share(o, vmvn_u8(a))), vreinterpret_u8_u32(vdup_n_u32(0xFF000000)));
    vst1_lane_u32(at, vreinterpret_u32_u8(mixed), 0);
}

void plot8(int32_t x, int32_t y, uint32_t colour) { rt::plotwith<2, blendone>(x, y, colour); }

// Plain fills: `bytes` bytes from p of a pattern of 16 (the value in every
// byte, halfword or word), from q8 and q9, in one sequence of its own:
// stores of 32 bytes with write-back (which the compiler does not make of
// intrinsics: it spends an address register a store), 256 bytes a step,
// then one store of each power of two below 256 that the length has, each
// chosen by two flags of one shift (lsls by k puts bit 32-k in the carry
// and bit 31-k in the sign). A store of fewer bytes than the pattern's
// period takes its first bytes, and every store starts at a whole pixel,
// so each pixel gets its whole value.
inline __attribute__((always_inline)) void plainfill(uint8_t *p, uint8x16_t pattern, uint32_t bytes) {
    uint32_t wide, flags;
    register uint8x16_t q8 asm("q8") = pattern;
    asm volatile(
        "vmov q9, q8\n\t"
        "bics %[wide], %[bytes], #255\n\t"
        "beq 2f\n\t"
        "add %[wide], %[wide], %[p]\n"
        "1:\n\t"
        "vst1.8 {d16-d19}, [%[p]]!\n\t"
        "vst1.8 {d16-d19}, [%[p]]!\n\t"
        "vst1.8 {d16-d19}, [%[p]]!\n\t"
        "vst1.8 {d16-d19}, [%[p]]!\n\t"
        "vst1.8 {d16-d19}, [%[p]]!\n\t"
        "vst1.8 {d16-d19}, [%[p]]!\n\t"
        "vst1.8 {d16-d19}, [%[p]]!\n\t"
        "vst1.8 {d16-d19}, [%[p]]!\n\t"
        "cmp %[p], %[wide]\n\t"
        "bne 1b\n"
        "2:\n\t"
        "lsls %[flags], %[bytes], #25\n\t"  // carry: 128, sign: 64
        "bcc 3f\n\t"
        "vst1.8 {d16-d19}, [%[p]]!\n\t"
        "vst1.8 {d16-d19}, [%[p]]!\n\t"
        "vst1.8 {d16-d19}, [%[p]]!\n\t"
        "vst1.8 {d16-d19}, [%[p]]!\n"
        "3:\n\t"
        "bpl 4f\n\t"
        "vst1.8 {d16-d19}, [%[p]]!\n\t"
        "vst1.8 {d16-d19}, [%[p]]!\n"
        "4:\n\t"
        "lsls %[flags], %[bytes], #26\n\t"  // nothing below 64: done
        "beq 8f\n\t"
        "lsls %[flags], %[bytes], #27\n\t"  // carry: 32, sign: 16
        "bcc 5f\n\t"
        "vst1.8 {d16-d19}, [%[p]]!\n"
        "5:\n\t"
        "bpl 6f\n\t"
        "vst1.8 {d16-d17}, [%[p]]!\n"
        "6:\n\t"
        "lsls %[flags], %[bytes], #29\n\t"  // carry: 8, sign: 4
        "bcc 7f\n\t"
        "vst1.8 {d16}, [%[p]]!\n"
        "7:\n\t"
        "bpl 9f\n\t"
        "vst1.32 {d16[0]}, [%[p]]!\n"
        "9:\n\t"
        "lsls %[flags], %[bytes], #31\n\t"  // carry: 2, sign: 1
        "bcc 10f\n\t"
        "vst1.16 {d16[0]}, [%[p]]!\n"
        "10:\n\t"
        "bpl 8f\n\t"
        "vst1.8 {d16[0]}, [%[p]]\n"
        "8:"
        : [p] "+r"(p), [wide] "=&r"(wide), [flags] "=&r"(flags)
        : [pattern] "w"(q8), [bytes] "r"(bytes)
        : "q9", "cc", "memory");
}

void bytes8(uint8_t *p, uint32_t value, uint32_t n) { plainfill(p, vdupq_n_u8(uint8_t(value)), n); }

void halves8(uint8_t *p, uint32_t value, uint32_t n) {
    plainfill(p, vreinterpretq_u8_u16(vdupq_n_u16(uint16_t(value))), n * 2);
}

void words8(uint8_t *p, uint32_t value, uint32_t n) { plainfill(p, vreinterpretq_u8_u32(vdupq_n_u32(value)), n * 4); }

// 5 or 6 bits widened to 8 as the present's rgb565 does, its top bits
// repeated below: (c << 3 | c >> 2) and (c << 2 | c >> 4).
inline uint8x8_t widen5(uint8x8_t c) { return vsli_n_u8(vshr_n_u8(c, 2), c, 3); }
inline uint8x8_t widen6(uint8x8_t c) { return vsli_n_u8(vshr_n_u8(c, 4), c, 2); }

// Eight 16-bit pixels a step into planes of blue, green and red, stored as
// 0x00RRGGBB words once or, at scale 2, each twice; the rest one by one.
void widen8(const uint8_t *src, uint8_t *dst, uint32_t n, uint32_t scale) {
    const uint8x8_t zero = vdup_n_u8(0), low5 = vdup_n_u8(31), low6 = vdup_n_u8(63);
    uint32_t i = 0;
    for (; i + 8 <= n; i += 8, src += 16) {
        uint16x8_t v = vreinterpretq_u16_u8(vld1q_u8(src));
        uint8x8_t r = widen5(vshr_n_u8(vshrn_n_u16(v, 8), 3)), g = widen6(vand_u8(vshrn_n_u16(v, 5), low6));
        uint8x8_t b = widen5(vand_u8(vmovn_u16(v), low5));
        if (scale == 1) {
            vst4_u8(dst, (uint8x8x4_t{{b, g, r, zero}}));
            dst += 32;
            continue;
        }
        uint8x8x2_t bb = vzip_u8(b, b), gg = vzip_u8(g, g), rr = vzip_u8(r, r);
        vst4_u8(dst, (uint8x8x4_t{{bb.val[0], gg.val[0], rr.val[0], zero}}));
        vst4_u8(dst + 32, (uint8x8x4_t{{bb.val[1], gg.val[1], rr.val[1], zero}}));
        dst += 64;
    }
    for (; i < n; ++i, src += 2) {
        uint16_t h;
        __builtin_memcpy(&h, src, 2);
        uint32_t w = rt::rgb565(h);
        for (uint32_t k = 0; k < scale; ++k, dst += 4) __builtin_memcpy(dst, &w, 4);
    }
}

// 64 bytes a step, each read before it is written, by two loads and two
// stores of 32 bytes with write-back; the rest by the C library.
void copy8(uint8_t *dst, const uint8_t *src, size_t n) {
    const uint8_t *end = src + (n & ~size_t{63});
    if (src != end)
        asm volatile(
            "1:\n\t"
            "vld1.8 {d16-d19}, [%[s]]!\n\t"
            "vld1.8 {d20-d23}, [%[s]]!\n\t"
            "vst1.8 {d16-d19}, [%[d]]!\n\t"
            "vst1.8 {d20-d23}, [%[d]]!\n\t"
            "cmp %[s], %[end]\n\t"
            "bne 1b"
            : [s] "+r"(src), [d] "+r"(dst)
            : [end] "r"(end)
            : "q8", "q9", "q10", "q11", "cc", "memory");
    rt::scalarspans.copy(dst, src, n & 63);
}

}  // namespace

namespace rt {

const blendspans vectorspans = {fill8, row8, bytes8, halves8, words8, widen8, copy8, plot8};

}  // namespace rt
