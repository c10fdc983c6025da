// The blend (blend.h) in SSE2's 16-bit lanes, shared by the plot at depth
// 32 and the span blends: pixels widened so that a product of two bytes
// fits a lane, the same floor(c * A / 256) + floor(old * (255 - A) / 256).
#pragma once

#include <emmintrin.h>

namespace rt::sse2 {

// floor(v * m / 256) in each 16-bit lane.
inline __m128i share(__m128i v, __m128i m) { return _mm_srli_epi16(_mm_mullo_epi16(v, m), 8); }

// Two pixels of 16-bit lanes: each pixel's alpha lane copied into its four.
inline __m128i alphas(__m128i v) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}

// Two widened colours onto two widened old pixels; the alpha lanes of the
// result are to be forced opaque.
inline __m128i blend2(__m128i colour, __m128i old) {
    const __m128i full = _mm_set1_epi16(0xFF);
    __m128i a = alphas(colour);
    return _mm_add_epi16(share(colour, a), share(old, _mm_xor_si128(a, full)));
}

}  // namespace rt::sse2
