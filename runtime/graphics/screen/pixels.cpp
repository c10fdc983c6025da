// Pixel formats and the emulated screen's row converters (pixels.h).
#include "graphics/screen/pixels.h"

#include "graphics/draw/blend.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <string.h>

namespace {

// Real pixels of the 256 palette indexes, and of the 65536 halfwords, in
// the real screen's layout.
uint32_t indexed[256];
uint32_t halfwords[65536];

rt::packing layout;  // the real screen's, for the converters of words

}  // namespace

namespace rt {

packing packingof(const fb_var_screeninfo &v) {
    packing p{};
    const fb_bitfield *f[3] = {&v.red, &v.green, &v.blue};
    for (int i = 0; i < 3; ++i) {
        uint32_t length = f[i]->length > 8 ? 8 : f[i]->length;
        p.cut[i] = length == 0 ? 32 : 8 - length;  // 32: the component is not stored
        p.at[i] = f[i]->offset;
    }
    return p;
}

uint32_t pack(uint32_t rgb, const packing &p) {
    uint32_t v = 0;
    for (int i = 0; i < 3; ++i) {
        uint32_t c = (rgb >> (16 - 8 * i)) & 0xFF;
        if (p.cut[i] < 32) v |= (c >> p.cut[i]) << p.at[i];
    }
    return v;
}

bool isxrgb(const fb_var_screeninfo &v) {
    return v.red.offset == 16 && v.red.length == 8 && v.green.offset == 8 && v.green.length == 8 &&
           v.blue.offset == 0 && v.blue.length == 8;
}

void pixeltables(const packing &real, bool pseudo, bool halves, uint32_t (*palette)(uint32_t)) {
    layout = real;
    for (uint32_t i = 0; i < 256; ++i) indexed[i] = pseudo ? i : pack(palette(i), real);
    if (halves)
        for (uint32_t i = 0; i < 65536; ++i) halfwords[i] = pack(rgb565(i), real);
}

void setindexed(uint32_t i, uint32_t rgb) { indexed[i & 255] = pack(rgb, layout); }

}  // namespace rt

namespace {

// One source row into one row of the real screen: n source pixels, taking
// every step-th and writing each scale times, in pixels of D bytes. One
// routine per pair of sizes, chosen once for the geometry.
template <int D>
void put(uint8_t *p, uint32_t v) {
    memcpy(p, &v, D);  // the low bytes, on a little-endian machine
}

// The kinds of source pixel: a palette index, a halfword converted or as it
// is, a 0x00RRGGBB word converted or as it is.
enum class source { index, half, halfraw, word, wordraw };

template <source K>
uint32_t sourcepixel(const uint8_t *p, const uint32_t *table, const rt::packing &pk) {
    if constexpr (K == source::index) {
        return table[*p];
    } else if constexpr (K == source::half || K == source::halfraw) {
        uint16_t h;
        memcpy(&h, p, 2);
        return K == source::half ? table[h] : h;
    } else {
        uint32_t w;
        memcpy(&w, p, 4);
        return K == source::word ? rt::pack(w, pk) : w;
    }
}

constexpr uint32_t sourcebytes(source k) {
    return k == source::index ? 1 : k == source::half || k == source::halfraw ? 2 : 4;
}

template <source K, int D>
void convertrow(const uint8_t *src, uint8_t *dst, uint32_t n, uint32_t scale, uint32_t step) {
    const uint32_t *table = K == source::index ? indexed : halfwords;
    const rt::packing pk = layout;  // a copy: the stores below cannot change it
    const uint32_t advance = step * sourcebytes(K);
    if (scale == 1) {
        for (uint32_t i = 0; i < n; ++i, src += advance, dst += D) put<D>(dst, sourcepixel<K>(src, table, pk));
        return;
    }
    for (uint32_t i = 0; i < n; ++i, src += advance) {
        uint32_t v = sourcepixel<K>(src, table, pk);
        for (uint32_t k = 0; k < scale; ++k, dst += D) put<D>(dst, v);
    }
}

// The common case of a 16-bit page on a 0x00RRGGBB screen is widened by
// rgb565 itself, without the halfword table that other screens need.
//
// Where the machine has vector registers, eight pixels at a time in 16-bit
// lanes, with the same values: (r << 3 | r >> 2) is r * 33 >> 2 for 5 bits,
// and (g << 2 | g >> 4) is g * 65 >> 4 for 6, one multiply each; green and
// blue then share a lane, and the lanes of red go between them to make the
// words. (Without them, as on the Pi's hard-float ABI without NEON, the
// compiler would take the lanes apart one by one: slower than the plain
// loop.)
#if defined(__SSE2__)
// On the PC each widening is one multiply of the field where it lies, its
// high half taken: (r << 11) * 264 >> 16 is r * 33 >> 2, and (g << 5) *
// 8320 >> 16 is g * 65 >> 4; blue is first moved to the top of the lane.
// Half the instructions of the shifts and adds the compiler makes of the
// form below.
// At scale 2 each word is stored twice, side by side.
#define PIRT_WIDEN8 1
#define PIRT_WIDEN8TWICE 1
template <uint32_t scale>
inline void widen8(const uint8_t *src, uint8_t *dst) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src));
    const __m128i five = _mm_set1_epi16(264), six = _mm_set1_epi16(8320);
    __m128i r = _mm_mulhi_epu16(_mm_and_si128(v, _mm_set1_epi16(short(0xF800))), five);
    __m128i g = _mm_mulhi_epu16(_mm_and_si128(v, _mm_set1_epi16(0x07E0)), six);
    __m128i b = _mm_mulhi_epu16(_mm_slli_epi16(v, 11), five);
    __m128i gb = _mm_or_si128(_mm_slli_epi16(g, 8), b);
    __m128i lo = _mm_unpacklo_epi16(gb, r), hi = _mm_unpackhi_epi16(gb, r);
    __m128i *out = reinterpret_cast<__m128i *>(dst);
    if constexpr (scale == 1) {
        _mm_storeu_si128(out, lo);
        _mm_storeu_si128(out + 1, hi);
    } else {
        _mm_storeu_si128(out, _mm_unpacklo_epi32(lo, lo));
        _mm_storeu_si128(out + 1, _mm_unpackhi_epi32(lo, lo));
        _mm_storeu_si128(out + 2, _mm_unpacklo_epi32(hi, hi));
        _mm_storeu_si128(out + 3, _mm_unpackhi_epi32(hi, hi));
    }
}
#elif defined(__ARM_NEON)
#define PIRT_WIDEN8 1
typedef uint16_t lanes16 __attribute__((vector_size(16), aligned(1)));

template <uint32_t scale>
inline void widen8(const uint8_t *src, uint8_t *dst) {
    static_assert(scale == 1, "the board's NEON form takes scale 2");
    lanes16 v;
    memcpy(&v, src, 16);
    lanes16 r = (v >> 11) * 33 >> 2, g = ((v >> 5) & 63) * 65 >> 4, b = (v & 31) * 33 >> 2;
    lanes16 gb = g << 8 | b;
    lanes16 lo = __builtin_shufflevector(gb, r, 0, 8, 1, 9, 2, 10, 3, 11);
    lanes16 hi = __builtin_shufflevector(gb, r, 4, 12, 5, 13, 6, 14, 7, 15);
    memcpy(dst, &lo, 16);
    memcpy(dst + 16, &hi, 16);
}
#endif

void widenrow(const uint8_t *src, uint8_t *dst, uint32_t n, uint32_t scale, uint32_t step) {
    // The board's vector form, where it has one (NEON on the Pi), at the
    // scales it takes.
    if (rt::spans->widen != nullptr && step == 1 && scale <= 2) return rt::spans->widen(src, dst, n, scale);
    uint32_t i = 0;
#ifdef PIRT_WIDEN8TWICE
    if (scale == 2 && step == 1) {
        for (; i + 8 <= n; i += 8) widen8<2>(src + 2 * i, dst + 8 * i);
        return convertrow<source::half, 4>(src + 2 * i, dst + 8 * i, n - i, 2, 1);
    }
#endif
    if (scale != 1 || step != 1) return convertrow<source::half, 4>(src, dst, n, scale, step);
#ifdef PIRT_WIDEN8
    for (; i + 8 <= n; i += 8) widen8<1>(src + 2 * i, dst + 4 * i);
#endif
    for (; i < n; ++i) {
        uint16_t v;
        memcpy(&v, src + 2 * i, 2);
        uint32_t w = rt::rgb565(v);
        memcpy(dst + 4 * i, &w, 4);
    }
}

template <source K>
rt::rowfn bydestination(uint32_t bytes) {
    switch (bytes) {
    case 1: return convertrow<K, 1>;
    case 2: return convertrow<K, 2>;
    case 3: return convertrow<K, 3>;
    default: return convertrow<K, 4>;
    }
}

}  // namespace

namespace rt {

rowfn rowconverter(uint32_t srcbytes, bool asis, uint32_t dstbytes, bool standard32) {
    if (srcbytes == 1) return bydestination<source::index>(dstbytes);
    if (srcbytes == 2 && !asis && dstbytes == 4 && standard32) return widenrow;
    if (srcbytes == 2) return asis ? bydestination<source::halfraw>(dstbytes) : bydestination<source::half>(dstbytes);
    return asis ? bydestination<source::wordraw>(dstbytes) : bydestination<source::word>(dstbytes);
}

}  // namespace rt

