// The pixel primitives that lines, text and the pointer are built on.
#pragma once

#include <stdint.h>

#include "core/core.h"

namespace rt {

// The address of pixel (x, y) in pixels of 1 << shift bytes when the pixel
// lies on the drawable area and wholly inside the mapping, else null. The
// pixels that fit in the mapping are its length shifted, so the test of the
// last byte needs no product.
inline uint8_t *pixelat(int32_t x, int32_t y, uint32_t shift) {
    uint32_t width = static_cast<uint32_t>(dseg.scrwidth);
    if (static_cast<uint32_t>(y) >= static_cast<uint32_t>(dseg.scrheight2) || static_cast<uint32_t>(x) >= width)
        return nullptr;
    uint64_t index = uint64_t{static_cast<uint32_t>(y)} * width + static_cast<uint32_t>(x);
    if (index >= dseg.framelen >> shift) return nullptr;
    return dseg.framebuf + (static_cast<uint32_t>(index) << shift);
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
