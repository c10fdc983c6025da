// Clipping, worked out here once for every drawing path.
//
// The drawable area is the screen's columns [0, scrwidth) and the rows of
// both pages [0, scrheight2); of it only the pixels that lie wholly inside
// the mapping (framelen bytes from framebuf) may be touched. Pixels follow
// each other row by row, so the mapped part of a run along a row is its
// beginning and the mapped rows of a rectangle are its top ones: a run is
// cut at most at the row's two ends and the mapping's end.
//
// Pixel sizes are passed in: plots store the depth's plotbytes, image copies
// the driver's copybytes (3 at depth 24). Rectangles are in 64 bits, so that
// no corner plus a size overflows.
#pragma once

#include <stdint.h>

#include "core/core.h"

namespace rt {

struct rect {
    int64_t x, y, w, h;
};

// A run along a row once clipped: its first pixel's address and column, and
// its length.
struct span {
    uint8_t *at;
    int32_t x;
    uint32_t n;
};

// The index of pixel (x, y), in pixels of 1 << shift bytes from framebuf,
// when it is drawable and mapped. The index is computed in the machine's
// word with its overflow tested, not in a wider product: a wrapped index
// would pass the test of the mapping, and a 64-bit product costs the 32-bit
// plot a fifth more.
inline bool clippoint(int32_t x, int32_t y, uint32_t shift, uint32_t &index) {
    uint32_t width = static_cast<uint32_t>(dseg.scrwidth), row;
    return static_cast<uint32_t>(y) < static_cast<uint32_t>(dseg.scrheight2) && static_cast<uint32_t>(x) < width &&
           !__builtin_mul_overflow(static_cast<uint32_t>(y), width, &row) &&
           !__builtin_add_overflow(row, static_cast<uint32_t>(x), &index) && index < dseg.framelen >> shift;
}

// r cut to the drawable area, the mapping aside. False when nothing is left.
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

// The drawable, mapped part of the run of n pixels of `size` bytes from
// (x, y) to the right. False when nothing of it is.
bool clipspan(int64_t x, int64_t y, int64_t n, uint32_t size, span &s);

// The same for the columns left to right (inclusive, either may lie off the
// screen) of row y, in pixels of 1 << shift bytes: a horizontal line's
// clip, the commonest, in the machine's word. The index is tested for
// overflow as clippoint's is; where it would overflow nothing is mapped there.
inline bool cliprow(int32_t y, int32_t left, int32_t right, uint32_t shift, span &s) {
    uint32_t w = static_cast<uint32_t>(dseg.scrwidth), row, first;
    if (static_cast<uint32_t>(y) >= static_cast<uint32_t>(dseg.scrheight2) || right < 0) return false;
    if (left < 0) left = 0;
    // A width of 0 cuts right to -1, below every left (0 or more now).
    if (static_cast<uint32_t>(right) >= w) right = static_cast<int32_t>(w - 1);
    if (left > right) return false;
    if (__builtin_mul_overflow(static_cast<uint32_t>(y), w, &row) ||
        __builtin_add_overflow(row, static_cast<uint32_t>(left), &first))
        return false;
    uint32_t room = dseg.framelen >> shift, count = static_cast<uint32_t>(right - left) + 1;
    if (first >= room) return false;
    if (count > room - first) count = room - first;  // the mapping ends inside the run
    s = {dseg.framebuf + (uintptr_t{first} << shift), left, count};
    return true;
}

// The address of that run when all of it is drawable and mapped, else null.
uint8_t *spanat(int32_t x, int32_t y, uint32_t n, uint32_t size);

// The address of the rectangle's top left pixel when all of it is drawable
// and mapped (its rows a screen's width apart), else null.
uint8_t *blockat(int64_t x, int64_t y, int64_t w, int64_t h, uint32_t size);

// Of a rectangle already cut to the drawable area, how many rows from its
// top have their whole run in the mapping.
int64_t mappedrows(const rect &r, uint32_t size);

// Of n bytes from byte `at` of the mapping, how many lie in it.
uint64_t mappedbytes(uint64_t at, uint64_t n);

}  // namespace rt
