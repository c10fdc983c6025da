// The pixel primitives that lines, text and the pointer are built on.
#pragma once

#include <stdint.h>

#include "core/core.h"

namespace rt {

// The index of pixel (x, y), in pixels of 1 << shift bytes from framebuf,
// when the pixel lies on the drawable area and wholly inside the mapping;
// false otherwise. The pixels that fit in the mapping are its length
// shifted, so the test of the last byte needs no product. The index is
// computed in the machine's word, its overflow tested rather than avoided
// with a wider product: a wrapped index would pass the test of the
// mapping, and a 64-bit product costs the 32-bit plot a fifth more.
inline bool pixelindex(int32_t x, int32_t y, uint32_t shift, uint32_t &index) {
    uint32_t width = static_cast<uint32_t>(dseg.scrwidth), row;
    return static_cast<uint32_t>(y) < static_cast<uint32_t>(dseg.scrheight2) && static_cast<uint32_t>(x) < width &&
           !__builtin_mul_overflow(static_cast<uint32_t>(y), width, &row) &&
           !__builtin_add_overflow(row, static_cast<uint32_t>(x), &index) && index < dseg.framelen >> shift;
}

// The same pixel's address, or null.
inline uint8_t *pixelat(int32_t x, int32_t y, uint32_t shift) {
    uint32_t index;
    return pixelindex(x, y, shift, index) ? dseg.framebuf + (uintptr_t{index} << shift) : nullptr;
}

// The one dispatch on the drawing's pixel size: calls f with a value of the
// pixel's type (1, 2 or 4 bytes), so that a walk of plain values runs
// without a call or a test of the size per pixel.
template <class F>
void bysize(uint32_t bytes, F f) {
    if (bytes == 1)
        f(uint8_t{});
    else if (bytes == 2)
        f(uint16_t{});
    else
        f(uint32_t{});
}

// A rectangle of pixels: corner (x, y), w columns, h rows, in 64 bits so that
// no corner plus size overflows.
struct rect {
    int64_t x, y, w, h;
};

// r cut to the drawable area (the screen's columns, the rows of both pages):
// every routine that touches a rectangle visits only this part, as plots
// elsewhere are dropped. False when nothing of it is left.
inline bool cliprect(rect &r) {
    int64_t x1 = r.x + r.w, y1 = r.y + r.h;
    if (r.x < 0) r.x = 0;
    if (r.y < 0) r.y = 0;
    if (x1 > dseg.scrwidth) x1 = dseg.scrwidth;
    if (y1 > dseg.scrheight2) y1 = dseg.scrheight2;
    r.w = x1 - r.x;
    r.h = y1 - r.y;
    return r.w > 0 && r.h > 0;
}

// Plots one pixel by the rule of the current depth and moves the pen there.
// Points outside the drawable rows and columns, or past the mapping, are
// dropped.
void plot(int32_t x, int32_t y, uint32_t colour);

// Reads one pixel by the rule of the current depth; 0 where a plot would drop.
uint32_t readpixel(int32_t x, int32_t y);

// The pixel's address when the pixel lies on the drawable area and wholly
// inside the mapping, else null.
uint8_t *pixeladdress(int32_t x, int32_t y);

}  // namespace rt
