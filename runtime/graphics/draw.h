// The pixel primitives that lines, text and the pointer are built on.
#pragma once

#include <stdint.h>

namespace rt {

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
