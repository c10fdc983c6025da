// The span blends with SSE2, the PC build's baseline, four pixels a register:
// the lanes widened to 16 bits, where a product of two bytes fits, and the
// same floor(c * A / 256) + floor(old * (255 - A) / 256) as blend().
#include "graphics/draw/blendsse2.h"

#include "graphics/draw/blend.h"

namespace {

const __m128i opaque = _mm_set1_epi32(int(0xFF000000));

// The old pixels' share of four pixels, their bytes taken into the high
// halves of 16-bit lanes: the high half of (v * 256) * m is floor(v * m / 256).
inline __m128i kept(__m128i old, __m128i theirs) {
    const __m128i zero = _mm_setzero_si128();
    return _mm_packus_epi16(_mm_mulhi_epu16(_mm_unpacklo_epi8(zero, old), theirs),
                            _mm_mulhi_epu16(_mm_unpackhi_epi8(zero, old), theirs));
}

// Each colour byte less one, saturating, and the top byte 0xFF: the blend
// with no share on one side (blend.h, dimmed).
inline __m128i dim(__m128i v) { return _mm_or_si128(_mm_subs_epu8(v, _mm_set1_epi32(0x00010101)), opaque); }

// n pixels dimmed in place: a fill of a colour of alpha 0.
void dimfill(uint8_t *p, uint32_t n) {
    uint32_t i = 0;
    for (; i + 16 <= n; i += 16, p += 64) {
        __m128i *q = reinterpret_cast<__m128i *>(p);
        __m128i o0 = _mm_loadu_si128(q), o1 = _mm_loadu_si128(q + 1), o2 = _mm_loadu_si128(q + 2),
                o3 = _mm_loadu_si128(q + 3);
        _mm_storeu_si128(q, dim(o0));
        _mm_storeu_si128(q + 1, dim(o1));
        _mm_storeu_si128(q + 2, dim(o2));
        _mm_storeu_si128(q + 3, dim(o3));
    }
    rt::scalarspans.fill(p, 0, n - i);
}

// True when all four pixels have alpha 255.
inline bool opaque4(__m128i v) {
    return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(v, opaque), opaque)) == 0xFFFF;
}

void fill4(uint8_t *p, uint32_t colour, uint32_t n) {
    uint32_t a = colour >> 24;
    if (a == 0) {
        dimfill(p, n);
        return;
    }
    if (a == 0xFF) {  // the same value everywhere
        rt::scalarspans.fill(p, colour, n);
        return;
    }
    // The colour's share is the same for every pixel: blend() onto 0 gives
    // it, alpha lane aside.
    const __m128i mine = _mm_set1_epi32(int(rt::blend(colour, 0) & 0x00FFFFFF));
    const __m128i theirs = _mm_set1_epi16(short(255 - a));
    uint32_t i = 0;
    // Sixteen pixels a step, four independent quarters, then four at a time.
    for (; i + 16 <= n; i += 16, p += 64) {
        __m128i *q = reinterpret_cast<__m128i *>(p);
        __m128i o0 = _mm_loadu_si128(q), o1 = _mm_loadu_si128(q + 1), o2 = _mm_loadu_si128(q + 2),
                o3 = _mm_loadu_si128(q + 3);
        _mm_storeu_si128(q, _mm_or_si128(_mm_add_epi8(kept(o0, theirs), mine), opaque));
        _mm_storeu_si128(q + 1, _mm_or_si128(_mm_add_epi8(kept(o1, theirs), mine), opaque));
        _mm_storeu_si128(q + 2, _mm_or_si128(_mm_add_epi8(kept(o2, theirs), mine), opaque));
        _mm_storeu_si128(q + 3, _mm_or_si128(_mm_add_epi8(kept(o3, theirs), mine), opaque));
    }
    for (; i + 4 <= n; i += 4, p += 16) {
        __m128i *q = reinterpret_cast<__m128i *>(p);
        _mm_storeu_si128(q, _mm_or_si128(_mm_add_epi8(kept(_mm_loadu_si128(q), theirs), mine), opaque));
    }
    rt::scalarspans.fill(p, colour, n - i);
}

// Four pixels blended from c onto old.
inline __m128i blend4(__m128i c, __m128i old) {
    const __m128i zero = _mm_setzero_si128();
    __m128i lo = rt::sse2::blend2(_mm_unpacklo_epi8(c, zero), _mm_unpacklo_epi8(old, zero));
    __m128i hi = rt::sse2::blend2(_mm_unpackhi_epi8(c, zero), _mm_unpackhi_epi8(old, zero));
    return _mm_or_si128(_mm_packus_epi16(lo, hi), opaque);
}

// Opaque source pixels (a scroll of a picture drawn in opaque colours, the
// common case) move dimmed, sixteen at a time with one test; the others
// blend, four at a time.
void row4(uint8_t *to, const uint8_t *from, uint32_t n) {
    uint32_t i = 0;
    const __m128i one = _mm_set1_epi32(0x00010101);
    // 20 pixels a step where all are opaque, with one test (the common case):
    // five registers of pixels, their alpha test, the decrement and the
    // alpha mask, the eight registers of the 32-bit PC, so that nothing is
    // kept on the stack.
    for (; i + 20 <= n; i += 20, to += 80, from += 80) {
        const __m128i *q = reinterpret_cast<const __m128i *>(from);
        __m128i a = _mm_loadu_si128(q), b = _mm_loadu_si128(q + 1), c = _mm_loadu_si128(q + 2),
                d = _mm_loadu_si128(q + 3), e = _mm_loadu_si128(q + 4);
        if (!opaque4(_mm_and_si128(_mm_and_si128(_mm_and_si128(a, b), _mm_and_si128(c, d)), e))) break;
        __m128i *out = reinterpret_cast<__m128i *>(to);
        _mm_storeu_si128(out, _mm_subs_epu8(a, one));
        _mm_storeu_si128(out + 1, _mm_subs_epu8(b, one));
        _mm_storeu_si128(out + 2, _mm_subs_epu8(c, one));
        _mm_storeu_si128(out + 3, _mm_subs_epu8(d, one));
        _mm_storeu_si128(out + 4, _mm_subs_epu8(e, one));
    }
    for (; i + 16 <= n; i += 16, to += 64, from += 64) {
        const __m128i *q = reinterpret_cast<const __m128i *>(from);
        __m128i a = _mm_loadu_si128(q), b = _mm_loadu_si128(q + 1), c = _mm_loadu_si128(q + 2),
                d = _mm_loadu_si128(q + 3);
        __m128i *out = reinterpret_cast<__m128i *>(to);
        if (opaque4(_mm_and_si128(_mm_and_si128(a, b), _mm_and_si128(c, d)))) {
            // Their alpha bytes are 255 already, and the decrement leaves them so.
            _mm_storeu_si128(out, _mm_subs_epu8(a, one));
            _mm_storeu_si128(out + 1, _mm_subs_epu8(b, one));
            _mm_storeu_si128(out + 2, _mm_subs_epu8(c, one));
            _mm_storeu_si128(out + 3, _mm_subs_epu8(d, one));
            continue;
        }
        _mm_storeu_si128(out, blend4(a, _mm_loadu_si128(out)));
        _mm_storeu_si128(out + 1, blend4(b, _mm_loadu_si128(out + 1)));
        _mm_storeu_si128(out + 2, blend4(c, _mm_loadu_si128(out + 2)));
        _mm_storeu_si128(out + 3, blend4(d, _mm_loadu_si128(out + 3)));
    }
    for (; i + 4 <= n; i += 4, to += 16, from += 16) {
        __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from));
        __m128i *out = reinterpret_cast<__m128i *>(to);
        _mm_storeu_si128(out, opaque4(c) ? dim(c) : blend4(c, _mm_loadu_si128(out)));
    }
    rt::scalarspans.row(to, from, n - i);
}

// Plain fills: the value in every lane of a register, stored 64 bytes a
// step; bytes by the C library, which is as fast here.
void bytes4(uint8_t *p, uint32_t value, uint32_t n) { rt::scalarspans.bytes(p, value, n); }
void copy4(uint8_t *dst, const uint8_t *src, size_t n) { rt::scalarspans.copy(dst, src, n); }

uint8_t *plainsteps(uint8_t *p, __m128i v, size_t bytes) {
    for (uint8_t *end = p + (bytes & ~size_t{63}); p != end; p += 64) {
        __m128i *q = reinterpret_cast<__m128i *>(p);
        _mm_storeu_si128(q, v);
        _mm_storeu_si128(q + 1, v);
        _mm_storeu_si128(q + 2, v);
        _mm_storeu_si128(q + 3, v);
    }
    return p;
}

void halves4(uint8_t *p, uint32_t value, uint32_t n) {
    uint8_t *q = plainsteps(p, _mm_set1_epi16(short(value)), size_t{n} * 2);
    rt::scalarspans.halves(q, value, n & 31);
}

void words4(uint8_t *p, uint32_t value, uint32_t n) {
    uint8_t *q = plainsteps(p, _mm_set1_epi32(int(value)), size_t{n} * 4);
    rt::scalarspans.words(q, value, n & 15);
}

}  // namespace

namespace rt {

const blendspans vectorspans = {fill4, row4, bytes4, halves4, words4, nullptr, copy4, nullptr};  // the present widens itself; the plot is the depth's

}  // namespace rt
