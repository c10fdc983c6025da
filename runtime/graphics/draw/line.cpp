// Lines from the pen: a horizontal line in a colour its depth can fill is
// one span fill of the row, one without a pattern a run of plots (a span
// blend at 32); every other line walks from the pen point by point, with an
// optional dotted pattern, through the plot.
#include "core/core.h"
#include "graphics/draw/clip.h"
#include "graphics/draw/depth.h"
#include "graphics/draw/draw.h"
#include "graphics/draw/run.h"

namespace {

// Fills columns left to right of row y, clipped to the row and the mapping.
void fillrow(int32_t y, int32_t left, int32_t right, uint32_t colour) {
    const rt::depthrule &d = *rt::depthnow;
    rt::span s;
    if (rt::cliprow(y, left, right, d.plotshift(), s)) d.fill.span(s.at, colour, s.n);
}

// A stretch of the walk: its first point (a on the major axis, b on the
// minor), the steps, the number of steps after the first point, and the
// error term with its two increments.
struct stretch {
    int64_t a, b, sa, sb;
    bool xmajor;
    int64_t steps, err, straight, diagonal;
};

// The minor coordinate at step i of the walk, in the closed form below.
int64_t endminor(int64_t b0, int64_t sb, uint64_t minor, uint64_t major, uint64_t i) {
    if (major == 0 || minor == 0) return b0;
    uint64_t product = minor * i, q = product / major, r = product % major;
    return b0 + sb * static_cast<int64_t>(q + (2 * r >= major));
}

// True when every point of the stretch is drawable and mapped. Both
// coordinates move one way only, so the box of its ends holds it.
bool inside(const stretch &st, int64_t lastb) {
    int64_t lasta = st.a + st.sa * st.steps;
    int64_t x0 = st.xmajor ? st.a : st.b, y0 = st.xmajor ? st.b : st.a;
    int64_t x1 = st.xmajor ? lasta : lastb, y1 = st.xmajor ? lastb : lasta;
    int64_t left = x0 < x1 ? x0 : x1, top = y0 < y1 ? y0 : y1;
    int64_t w = (x0 < x1 ? x1 - x0 : x0 - x1) + 1, h = (y0 < y1 ? y1 - y0 : y0 - y1) + 1;
    return rt::blockat(left, top, w, h, rt::depthnow->plotbytes) != nullptr;
}

// The walk of a stretch that lies wholly on the screen: each point is a
// step of the pixel's offset and one put, without the plot's tests. Every
// offset lies in the mapping, so the machine's word holds it (the steps
// wrap harmlessly on the way); the error term is E, the machine's word too
// when the line is short enough for it.
template <class E, bool patterned, class put>
void walkstretch(const stretch &st, uint32_t pattern, uint32_t size, put at) {
    uintptr_t row = uintptr_t{static_cast<uint32_t>(dseg.scrwidth)} * size;
    uintptr_t across = static_cast<uintptr_t>(st.sa) * (st.xmajor ? size : row);
    uintptr_t down = static_cast<uintptr_t>(st.sb) * (st.xmajor ? row : size);
    uintptr_t offset = static_cast<uintptr_t>(st.xmajor ? st.b * row + st.a * size : st.a * row + st.b * size);
    E err = static_cast<E>(st.err), straight = static_cast<E>(st.straight), diagonal = static_cast<E>(st.diagonal);
    // The stretch lies on the screen, so its steps fit the machine's word.
    // The mapping's address is held here: a store through a byte pointer
    // could be the state record's, as far as the compiler knows.
    uint8_t *const base = dseg.framebuf;
    for (uint32_t n = 0, steps = static_cast<uint32_t>(st.steps); n <= steps; ++n, offset += across) {
        uint32_t skip = 0;
        if (patterned) {
            skip = (pattern >> 7) & 1;
            pattern = ((pattern << 1) | skip) & 0xFF;
        }
        if (!skip) at(base + offset);
        if (err < 0) {
            err += straight;
        } else {
            err += diagonal;
            offset += down;
        }
    }
}

// The error term lies between -2 * major and 2 * minor. A line without a
// pattern (most) walks without turning one.
template <class put>
void walkstretch(const stretch &st, uint32_t pattern, uint32_t size, put at) {
    bool small = st.straight - st.diagonal < (int64_t{1} << 30);
    if (pattern == 0)
        small ? walkstretch<int32_t, false>(st, 0, size, at) : walkstretch<int64_t, false>(st, 0, size, at);
    else
        small ? walkstretch<int32_t, true>(st, pattern, size, at) : walkstretch<int64_t, true>(st, pattern, size, at);
}

// A colour whose plot does not depend on the old pixel is stored as the
// pixel-sized value it leaves; any other goes through the depth's store.
template <class T>
void plainstretch(const stretch &st, uint32_t pattern, uint32_t value) {
    T v = static_cast<T>(value);
    walkstretch(st, pattern, sizeof(T), [v](uint8_t *p) { __builtin_memcpy(p, &v, sizeof v); });
}

void stores(const stretch &st, uint32_t pattern, uint32_t colour) {
    const rt::depthrule &d = *rt::depthnow;
    uint32_t value;
    if (!d.plainvalue(colour, &value))
        walkstretch(st, pattern, d.plotbytes, [&d, colour](uint8_t *p) { d.store(p, colour); });
    else
        rt::bysize(d.plotbytes, [&]<class T>(T) { plainstretch<T>(st, pattern, value); });
}

// Bresenham's walk from the pen to (x, y). A call of its own, so that the
// horizontal lines of intr42 do not pay for its registers and frame. A 1 bit of the pattern, read from
// its top bit and rotated at each point, skips that point.
//
// Only the stretch whose major coordinate lies on the drawable area is
// walked: a line between coordinates far off the screen (up to 2^32 points)
// costs no more than one across it. The walk's state at the stretch's first
// step i comes in closed form: with m * i = q * M + r (m the minor length, M
// the major one), the minor coordinate has stepped q + c times, c = [2r >= M],
// and the error is 2r + 2m - M - 2M * c; the pattern has turned i mod 8.
[[gnu::noinline]] void walk(int32_t x, int32_t y, uint32_t colour) {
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
        if (major != 0 && minor != 0 && i != 0) {  // else no minor step yet: k 0, err as it starts
            uint64_t product = minor * i, q = product / major, r = product % major, c = 2 * r >= major;
            k = q + c;
            err = static_cast<int64_t>(2 * r + 2 * minor) - static_cast<int64_t>(major) - static_cast<int64_t>(2 * major * c);
        }
        uint32_t p = rt::depthnow->pattern(colour), turn = static_cast<uint32_t>(i % 8);
        p = ((p << turn) | (p >> (8 - turn))) & 0xFF;
        int64_t a = a0 + sa * static_cast<int64_t>(i), b = b0 + sb * static_cast<int64_t>(k);
        int64_t straight = static_cast<int64_t>(2 * minor), diagonal = static_cast<int64_t>(2 * minor) - static_cast<int64_t>(2 * major);
        stretch st{a, b, sa, sb, xmajor, last - first, err, straight, diagonal};
        if (inside(st, endminor(b0, sb, minor, major, static_cast<uint64_t>(last)))) {
            stores(st, p, colour);
            dseg.penx = x;
            dseg.peny = y;
            return;
        }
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

namespace rt {

void line(int32_t x, int32_t y, uint32_t colour) {
    if (y == dseg.peny) {
        if (static_cast<uint32_t>(y) >= static_cast<uint32_t>(dseg.scrheight2)) {
            dseg.penx = x;
            return;
        }
        int32_t left = x < dseg.penx ? x : dseg.penx, right = x < dseg.penx ? dseg.penx : x;
        if (depthnow->fills(colour)) {
            dseg.penx = x;
            fillrow(y, left, right, colour);
            return;
        }
        // Without a pattern the line's points are a run of plots of one
        // colour, which need no walk (a span blend at 32).
        if (depthnow->pattern(colour) == 0) {
            plotrun(left, y, int64_t{right} - left + 1, colour);
            dseg.penx = x;
            return;
        }
    }
    walk(x, y, colour);
}

}  // namespace rt

// The depth's own line, which takes its commonest case, a horizontal line
// it can fill, without the record's tests (depth.cpp).
extern "C" void intr42(int32_t x, int32_t y, int32_t c) { rt::linenow(x, y, static_cast<uint32_t>(c)); }
