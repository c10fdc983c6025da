// The blend of depth 32, one pixel and whole spans. Each span routine
// leaves exactly the bytes that the same plots, one at a time from the
// left, leave; the vector forms do the same arithmetic several pixels at a
// time, and the tests hold them to the scalar one.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace rt {

// The colour onto the old pixel by the colour's alpha A: in each byte lane
// floor(c * A / 256) + floor(old * (255 - A) / 256), which is at most 254;
// the top byte of the result is 0xFF. (That is exactly eight halvings per
// lane, one for each alpha bit from the lowest, adding the colour's byte
// where the bit is set and the old byte where it is clear: depth.cpp checks
// it for every byte and alpha.) Two lanes at a time in the halves of a word.
//
// On ARM (v6 and later) one uxtb16 takes bytes 0 and 2, or rotated by 8
// bytes 1 and 3, into the two lanes, and the same after the product takes
// its high bytes back: a third fewer instructions than the masks and
// shifts (the compiler does not fold the rotation itself).
#if defined(__ARM_FEATURE_SIMD32)
[[gnu::always_inline]] inline uint32_t evenbytes(uint32_t x) {
    uint32_t r;
    asm("uxtb16 %0, %1" : "=r"(r) : "r"(x));
    return r;
}
[[gnu::always_inline]] inline uint32_t oddbytes(uint32_t x) {
    uint32_t r;
    asm("uxtb16 %0, %1, ror #8" : "=r"(r) : "r"(x));
    return r;
}
#else
[[gnu::always_inline]] inline uint32_t evenbytes(uint32_t x) { return x & 0x00FF00FF; }
[[gnu::always_inline]] inline uint32_t oddbytes(uint32_t x) { return x >> 8 & 0x00FF00FF; }
#endif

[[gnu::always_inline]] inline uint32_t blend(uint32_t colour, uint32_t old) {
    uint32_t a = colour >> 24, b = a ^ 0xFF;
    uint32_t even = oddbytes(evenbytes(colour) * a) + oddbytes(evenbytes(old) * b);
    uint32_t odd = oddbytes(oddbytes(colour) * a) + oddbytes(oddbytes(old) * b);
    return 0xFF000000 | odd << 8 | even;
}

// The blend where one side has no share: an opaque colour (alpha 255)
// onto any pixel, and any colour of alpha 0 onto a pixel p, both leave in
// each byte lane floor(c * 255 / 256), which is c - 1 for c from 1 to 255
// and 0 for 0: the colour's (or p's) bytes each decremented, saturating,
// with the top byte 0xFF. That is a move's cost, not a blend's: a scroll
// of opaque pixels, and the clear of its freed rows by the background 0.
[[gnu::always_inline]] inline uint32_t dimmed(uint32_t c) {
    // A byte's top bit after this is set exactly where the byte is not 0:
    // its low seven bits plus 0x7F carry into it, or it was set already.
    uint32_t t = c & 0x00FFFFFF, nonzero = ((t | ((t & 0x7F7F7F7F) + 0x7F7F7F7F)) >> 7) & 0x00010101;
    return 0xFF000000 | (t - nonzero);
}

// The span routines of one form (the blends of depth 32, and the plain
// fills of every depth, which a vector form stores a register at a time).
struct blendspans {
    // n pixels from p, each the blend of colour onto it: a run of plots of
    // one translucent colour.
    void (*fill)(uint8_t *p, uint32_t colour, uint32_t n);
    // n pixels from to, each the blend of the pixel at the same place from
    // from onto it: a move of pixels at depth 32 (a scroll). The two runs
    // are the same pixels, do not overlap, or `to` comes first (a move of
    // whole rows upward): each source pixel is read before any pixel at or
    // after it is written, so the result is that of one pixel at a time in
    // the order of their addresses.
    void (*row)(uint8_t *to, const uint8_t *from, uint32_t n);
    // n pixels from p of one plain value, in pixels of 1, 2 and 4 bytes:
    // the fills of lines and rectangles at every depth.
    void (*bytes)(uint8_t *p, uint32_t value, uint32_t n);
    void (*halves)(uint8_t *p, uint32_t value, uint32_t n);
    void (*words)(uint8_t *p, uint32_t value, uint32_t n);
    // n 16-bit pixels (5 red, 6 green, 5 blue) from src widened to
    // 0x00RRGGBB words at dst, each written `scale` times (1 or 2): the
    // present of a 16-bit page on the usual 32-bit screen. Null where the
    // form has none; the present then converts pixel by pixel.
    void (*widen)(const uint8_t *src, uint8_t *dst, uint32_t n, uint32_t scale);
    // n bytes from src to dst, in order of address (as memcpy copies them):
    // the rows of an image copy.
    void (*copy)(uint8_t *dst, const uint8_t *src, size_t n);
    // One plot at (x, y) of the depths that blend, the pen moved there, where
    // the form blends one pixel more cheaply than the depth's own plot (NEON:
    // a pixel's four lanes in one register). Null where it does not.
    void (*plot)(int32_t x, int32_t y, uint32_t colour);
};

// The plain C form, and the vector form of this machine (SSE2 on the PC,
// WebAssembly's vectors on the web, NEON on the Pi).
extern const blendspans scalarspans;
extern const blendspans vectorspans;

// The form the drawing uses: the vector one where the machine has it.
extern const blendspans *spans;

// Chooses the form from the hardware capabilities the kernel reports (the
// auxiliary vector's AT_HWCAP): NEON on ARM, where boards without it (the
// Pi 1 and Zero) keep the scalar form; SSE2 is the PC build's baseline,
// WebAssembly's vectors the web build's.
void choosespans(unsigned long hwcap);

}  // namespace rt
