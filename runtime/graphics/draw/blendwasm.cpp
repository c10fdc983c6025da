// The span routines in WebAssembly's 128-bit vectors (the web build), four
// pixels a register: the blends with the lanes widened to 16 bits, where a
// product of two bytes fits, and the same floor(c * A / 256) +
// floor(old * (255 - A) / 256) as blend(); the plain fills and the copies a
// register at a time, where the web's C library stores a word at a time.
// (emscripten's SSE2 headers build the PC's form too, but the 16-bit high
// multiply at its heart has no instruction here and comes out slower than
// the scalar loop vectorised.)
#include <wasm_simd128.h>

#include "graphics/draw/blend.h"

namespace {

const v128_t opaque = wasm_i32x4_const_splat(int32_t(0xFF000000));

// floor(v * m / 256) in each 16-bit lane.
inline v128_t share(v128_t v, v128_t m) { return wasm_u16x8_shr(wasm_i16x8_mul(v, m), 8); }

// Two pixels of 16-bit lanes: each pixel's alpha lane copied into its four.
inline v128_t alphas(v128_t v) { return wasm_i16x8_shuffle(v, v, 3, 3, 3, 3, 7, 7, 7, 7); }

// Two widened colours onto two widened old pixels. The two shares of a
// lane sum to at most 254, so the narrowing loses nothing.
inline v128_t blend2(v128_t colour, v128_t old) {
    v128_t a = alphas(colour);
    return wasm_i16x8_add(share(colour, a), share(old, wasm_v128_xor(a, wasm_i16x8_const_splat(0xFF))));
}

// Four pixels blended from c onto old, opaque.
inline v128_t blend4(v128_t c, v128_t old) {
    v128_t lo = blend2(wasm_u16x8_extend_low_u8x16(c), wasm_u16x8_extend_low_u8x16(old));
    v128_t hi = blend2(wasm_u16x8_extend_high_u8x16(c), wasm_u16x8_extend_high_u8x16(old));
    return wasm_v128_or(wasm_u8x16_narrow_i16x8(lo, hi), opaque);
}

// The old pixels' share of four pixels: floor(v * theirs / 256) per byte.
inline v128_t kept(v128_t old, v128_t theirs) {
    return wasm_u8x16_narrow_i16x8(share(wasm_u16x8_extend_low_u8x16(old), theirs),
                                   share(wasm_u16x8_extend_high_u8x16(old), theirs));
}

// Each colour byte less one, saturating, and the top byte 0xFF: the blend
// with no share on one side (blend.h, dimmed).
inline v128_t dim(v128_t v) { return wasm_v128_or(wasm_u8x16_sub_sat(v, wasm_i32x4_const_splat(0x00010101)), opaque); }

// True when all four pixels have alpha 255.
inline bool opaque4(v128_t v) { return wasm_i32x4_all_true(wasm_i32x4_eq(wasm_v128_and(v, opaque), opaque)); }

inline v128_t load(const uint8_t *p) { return wasm_v128_load(p); }
inline void store(uint8_t *p, v128_t v) { wasm_v128_store(p, v); }

void fill4(uint8_t *p, uint32_t colour, uint32_t n) {
    uint32_t a = colour >> 24, i = 0;
    if (a == 0xFF) {  // the same value everywhere
        rt::vectorspans.words(p, rt::dimmed(colour), n);
        return;
    }
    if (a == 0) {  // each old pixel dimmed
        for (; i + 4 <= n; i += 4, p += 16) store(p, dim(load(p)));
    } else {
        // The colour's share is the same for every pixel: blend() onto 0
        // gives it, alpha lane aside.
        const v128_t mine = wasm_i32x4_splat(int32_t(rt::blend(colour, 0) & 0x00FFFFFF));
        const v128_t theirs = wasm_i16x8_splat(int16_t(255 - a));
        for (; i + 16 <= n; i += 16, p += 64) {
            v128_t o0 = load(p), o1 = load(p + 16), o2 = load(p + 32), o3 = load(p + 48);
            store(p, wasm_v128_or(wasm_i8x16_add(kept(o0, theirs), mine), opaque));
            store(p + 16, wasm_v128_or(wasm_i8x16_add(kept(o1, theirs), mine), opaque));
            store(p + 32, wasm_v128_or(wasm_i8x16_add(kept(o2, theirs), mine), opaque));
            store(p + 48, wasm_v128_or(wasm_i8x16_add(kept(o3, theirs), mine), opaque));
        }
        for (; i + 4 <= n; i += 4, p += 16) store(p, wasm_v128_or(wasm_i8x16_add(kept(load(p), theirs), mine), opaque));
    }
    rt::scalarspans.fill(p, colour, n - i);
}

// Opaque source pixels (a scroll of a picture drawn in opaque colours, the
// common case) move dimmed, sixteen at a time with one test; the others
// blend, four at a time. Each step reads its sources before it writes, as
// the order of addresses asks of a move whose target comes first.
void row4(uint8_t *to, const uint8_t *from, uint32_t n) {
    const v128_t one = wasm_i32x4_const_splat(0x00010101);
    uint32_t i = 0;
    for (; i + 16 <= n; i += 16, to += 64, from += 64) {
        v128_t a = load(from), b = load(from + 16), c = load(from + 32), d = load(from + 48);
        if (opaque4(wasm_v128_and(wasm_v128_and(a, b), wasm_v128_and(c, d)))) {
            // Their alpha bytes are 255 already, and the decrement leaves them so.
            store(to, wasm_u8x16_sub_sat(a, one));
            store(to + 16, wasm_u8x16_sub_sat(b, one));
            store(to + 32, wasm_u8x16_sub_sat(c, one));
            store(to + 48, wasm_u8x16_sub_sat(d, one));
            continue;
        }
        store(to, blend4(a, load(to)));
        store(to + 16, blend4(b, load(to + 16)));
        store(to + 32, blend4(c, load(to + 32)));
        store(to + 48, blend4(d, load(to + 48)));
    }
    for (; i + 4 <= n; i += 4, to += 16, from += 16) {
        v128_t c = load(from);
        store(to, opaque4(c) ? dim(c) : blend4(c, load(to)));
    }
    rt::scalarspans.row(to, from, n - i);
}

// Plain fills: the value in every lane of a register, stored 64 bytes a
// step, the rest by the scalar form.
uint8_t *plainsteps(uint8_t *p, v128_t v, size_t bytes) {
    for (uint8_t *end = p + (bytes & ~size_t{63}); p != end; p += 64) {
        store(p, v);
        store(p + 16, v);
        store(p + 32, v);
        store(p + 48, v);
    }
    return p;
}

void bytes4(uint8_t *p, uint32_t value, uint32_t n) {
    uint8_t *q = plainsteps(p, wasm_i8x16_splat(int8_t(value)), n);
    rt::scalarspans.bytes(q, value, n & 63);
}

void halves4(uint8_t *p, uint32_t value, uint32_t n) {
    uint8_t *q = plainsteps(p, wasm_i16x8_splat(int16_t(value)), size_t{n} * 2);
    rt::scalarspans.halves(q, value, n & 31);
}

void words4(uint8_t *p, uint32_t value, uint32_t n) {
    uint8_t *q = plainsteps(p, wasm_i32x4_splat(int32_t(value)), size_t{n} * 4);
    rt::scalarspans.words(q, value, n & 15);
}

// 64 bytes a step, all four read before any is written: the order of
// addresses, as memcpy's callers have it (a target before its source).
void copy4(uint8_t *dst, const uint8_t *src, size_t n) {
    size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        v128_t a = load(src + i), b = load(src + i + 16), c = load(src + i + 32), d = load(src + i + 48);
        store(dst + i, a);
        store(dst + i + 16, b);
        store(dst + i + 32, c);
        store(dst + i + 48, d);
    }
    for (; i + 16 <= n; i += 16) store(dst + i, load(src + i));
    rt::scalarspans.copy(dst + i, src + i, n - i);
}

}  // namespace

namespace rt {

const blendspans vectorspans = {fill4, row4, bytes4, halves4, words4, nullptr, copy4, nullptr};  // the present widens itself; the plot is the depth's

}  // namespace rt
