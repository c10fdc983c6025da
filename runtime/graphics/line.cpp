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
//
// Only the stretch whose major coordinate lies on the drawable area is
// walked: a line between coordinates far off the screen (up to 2^32 points)
// costs no more than one across it. The walk's state at the stretch's first
// step i comes in closed form: with m * i = q * M + r (m the minor length, M
// the major one), the minor coordinate has stepped q + c times, c = [2r >= M],
// and the error is 2r + 2m - M - 2M * c; the pattern has turned i mod 8.
void walk(int32_t x, int32_t y, uint32_t colour) {
    int64_t px = dseg.penx, py = dseg.peny;
    int64_t dx = int64_t{x} - px, dy = int64_t{y} - py;
    int64_t sx = dx >= 0 ? 1 : -1, sy = dy >= 0 ? 1 : -1;
    dx = dx < 0 ? -dx : dx;
    dy = dy < 0 ? -dy : dy;
    bool xmajor = dx >= dy;
    uint64_t major = static_cast<uint64_t>(xmajor ? dx : dy), minor = static_cast<uint64_t>(xmajor ? dy : dx);
    int64_t a0 = xmajor ? px : py, sa = xmajor ? sx : sy;  // the major coordinate
    int64_t b0 = xmajor ? py : px, sb = xmajor ? sy : sx;  // the minor one
    int64_t limit = xmajor ? dseg.scrwidth : dseg.scrheight2;
    // The steps i in [0, major] with 0 <= a0 + sa * i < limit.
    int64_t first = sa > 0 ? -a0 : a0 - (limit - 1), last = sa > 0 ? limit - 1 - a0 : a0;
    if (first < 0) first = 0;
    if (last > static_cast<int64_t>(major)) last = static_cast<int64_t>(major);
    if (first <= last) {
        uint64_t i = static_cast<uint64_t>(first), k = 0;
        int64_t err = static_cast<int64_t>(2 * minor) - static_cast<int64_t>(major);
        if (major != 0) {
            uint64_t product = minor * i, q = product / major, r = product % major, c = 2 * r >= major;
            k = q + c;
            err = static_cast<int64_t>(2 * r + 2 * minor) - static_cast<int64_t>(major) - static_cast<int64_t>(2 * major * c);
        }
        uint32_t p = rt::depthnow->pattern(colour), turn = static_cast<uint32_t>(i % 8);
        p = ((p << turn) | (p >> (8 - turn))) & 0xFF;
        int64_t a = a0 + sa * static_cast<int64_t>(i), b = b0 + sb * static_cast<int64_t>(k);
        int64_t straight = static_cast<int64_t>(2 * minor), diagonal = static_cast<int64_t>(2 * minor) - static_cast<int64_t>(2 * major);
        for (int64_t n = first; n <= last; ++n) {
            uint32_t skip = (p >> 7) & 1;
            p = ((p << 1) | skip) & 0xFF;
            if (!skip) {
                int64_t px1 = xmajor ? a : b, py1 = xmajor ? b : a;
                rt::plot(static_cast<int32_t>(px1), static_cast<int32_t>(py1), colour);
            }
            if (err < 0) {
                err += straight;
            } else {
                err += diagonal;
                b += sb;
            }
            a += sa;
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
