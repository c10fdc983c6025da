// The pixel primitives that lines, text and the pointer are built on.
#pragma once

#include <stdint.h>

#include "core/core.h"
#include "graphics/draw/clip.h"

namespace rt {

// The address of pixel (x, y), in pixels of 1 << shift bytes, when it is
// drawable and mapped; else null.
inline uint8_t *pixelat(int32_t x, int32_t y, uint32_t shift) {
    uint32_t index;
    return clippoint(x, y, shift, index) ? dseg.framebuf + (uintptr_t{index} << shift) : nullptr;
}

// The plot of a depth whose pixels are 1 << shift bytes, stored by store:
// the pen moved, the point clipped, the store made, in one routine.
template <uint32_t shift, void store(uint8_t *, uint32_t)>
void plotwith(int32_t x, int32_t y, uint32_t colour) {
    dseg.penx = x;
    dseg.peny = y;
    uint32_t index;  // (a pixel in the mapping: framebuf is not null)
    if (clippoint(x, y, shift, index)) store(dseg.framebuf + (uintptr_t{index} << shift), colour);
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

// Plots one pixel by the rule of the current depth and moves the pen there.
// Points outside the drawable rows and columns, or past the mapping, are
// dropped.
void plot(int32_t x, int32_t y, uint32_t colour);

// A line from the pen to (x, y) by the rule of the current depth, the pen
// moved there: a horizontal one is one fill of the row where the colour is
// plain, or a run of plots; every other line is a walk of plots.
void line(int32_t x, int32_t y, uint32_t colour);

// Reads one pixel by the rule of the current depth; 0 where a plot would drop.
uint32_t readpixel(int32_t x, int32_t y);

// The pixel's address when the pixel lies on the drawable area and wholly
// inside the mapping, else null.
uint8_t *pixeladdress(int32_t x, int32_t y);

}  // namespace rt
