// Runs of pixels along a row, for text, scrolling and the window clear: the
// run is checked against the drawable area and the mapping once, then stored
// by the depth's rule without a test per pixel. Each routine leaves exactly
// the pixels and the pen that the same plots and reads one at a time leave.
#pragma once

#include <stdint.h>

namespace rt {

// n plots of one colour from (x, y) to the right.
void plotrun(int32_t x, int32_t y, int64_t n, uint32_t colour);

// The 8 pixels of a glyph row from (x, y): a set bit of bits (bit 7 first)
// plots fg, a clear one bg, or nothing when transparent.
void plotglyphrow(int32_t x, int32_t y, uint8_t bits, uint32_t fg, uint32_t bg, bool transparent);

// A glyph of h rows from (x, y), row r from the byte rows[r], by the rule of
// plotglyphrow; only its rows on the drawable area are read, and a glyph
// wholly on it and in the mapping is checked once, not row by row.
void plotglyph(int32_t x, int32_t y, const uint8_t *rows, int32_t h, uint32_t fg, uint32_t bg, bool transparent);

// n pixels of row y from x take, one by one, the value read at row from.
void copyrun(int32_t x, int32_t y, int32_t from, int64_t n);

// Rectangles of such runs, rows top to bottom: rows rows of width pixels
// from (x, y) plotted in one colour, or taking the rows from `from` down.
void plotrect(int32_t x, int32_t y, int64_t width, int64_t rows, uint32_t colour);
void copyrect(int32_t x, int32_t y, int32_t from, int64_t width, int64_t rows);

}  // namespace rt
