// Lines from the pen: a horizontal line in a colour its depth can fill is
// one span fill of the row; every other line walks from the pen point by
// point, with an optional dotted pattern, through the plot.
#include "core/core.h"
#include "depth.h"
#include "draw.h"

namespace {

// Fills columns left to right of row y, clipped to the row and the mapping.
void span(int32_t y, int64_t left, int64_t right, uint32_t colour) {
    if (left < 0) left = 0;
    if (right < 0 || left >= dseg.scrwidth) return;
    if (right >= dseg.scrwidth) right = dseg.scrwidth - 1;
    uint32_t size = rt::depthnow->plotbytes;
    uint64_t first = (uint64_t{static_cast<uint32_t>(y)} * static_cast<uint32_t>(dseg.scrwidth) +
                      static_cast<uint64_t>(left)) * size;
    uint64_t count = static_cast<uint64_t>(right - left + 1);
    if (first >= dseg.framelen) return;
    if (first + count * size > dseg.framelen) count = (dseg.framelen - first) / size;
    rt::depthnow->span(dseg.framebuf + first, colour, static_cast<uint32_t>(count));
}

// Bresenham's walk from the pen to (x, y). A 1 bit of the pattern, read from
// its top bit and rotated at each point, skips that point.
void walk(int32_t x, int32_t y, uint32_t colour) {
    int64_t px = dseg.penx, py = dseg.peny;
    int64_t dx = int64_t{x} - px, dy = int64_t{y} - py;
    int64_t sx = dx >= 0 ? 1 : -1, sy = dy >= 0 ? 1 : -1;
    dx = dx < 0 ? -dx : dx;
    dy = dy < 0 ? -dy : dy;
    bool xmajor = dx >= dy;
    int64_t major = xmajor ? dx : dy, minor = xmajor ? dy : dx;
    int64_t err = 2 * minor - major, straight = 2 * minor, diagonal = 2 * (minor - major);
    uint32_t p = rt::depthnow->pattern(colour);
    for (int64_t i = 0; i <= major; ++i) {
        uint32_t skip = (p >> 7) & 1;
        p = ((p << 1) | skip) & 0xFF;
        if (!skip) rt::plot(static_cast<int32_t>(px), static_cast<int32_t>(py), colour);
        if (err < 0) {
            err += straight;
            if (xmajor)
                px += sx;
            else
                py += sy;
        } else {
            err += diagonal;
            px += sx;
            py += sy;
        }
    }
    dseg.penx = x;
    dseg.peny = y;
}

}  // namespace

extern "C" void intr42(int32_t x, int32_t y, int32_t c) {
    uint32_t colour = static_cast<uint32_t>(c);
    if (y == dseg.peny) {
        if (static_cast<uint32_t>(y) >= static_cast<uint32_t>(dseg.scrheight2)) {
            dseg.penx = x;
            return;
        }
        if (rt::depthnow->fills(colour)) {
            int32_t left = x < dseg.penx ? x : dseg.penx, right = x < dseg.penx ? dseg.penx : x;
            dseg.penx = x;
            span(y, left, right, colour);
            return;
        }
    }
    walk(x, y, colour);
}
