#include "graphics/draw/run.h"

#include <string.h>

#include "core/core.h"
#include "graphics/draw/blend.h"
#include "graphics/draw/clip.h"
#include "graphics/draw/depth.h"
#include "graphics/draw/draw.h"
#include "system/system.h"

namespace rt {

namespace {

// n copies of a plain value, in pixels of size bytes.
void fillrun(uint8_t *p, uint32_t size, uint32_t value, uint32_t n) {
    if (size == 1)
        spans->bytes(p, value, n);
    else if (size == 2)
        spans->halves(p, value, n);
    else
        spans->words(p, value, n);
}

// The pen after a run or a rectangle: on its last pixel.
void penat(int32_t x, int32_t y, int64_t width, int64_t rows) {
    dseg.penx = wrapadd(x, static_cast<int32_t>(width - 1));
    dseg.peny = wrapadd(y, static_cast<int32_t>(rows - 1));
}

}  // namespace

void plotrun(int32_t x, int32_t y, int64_t n, uint32_t colour) {
    if (n <= 0) return;
    const depthrule &d = *depthnow;
    span s;
    uint32_t value;
    // Plots past the mapping's end are dropped: its part of the run is cut.
    if (clipspan(x, y, n, d.plotbytes, s)) {
        if (d.plainvalue(colour, &value))
            fillrun(s.at, d.plotbytes, value, s.n);
        else
            d.run(s.at, colour, s.n);
    }
    penat(x, y, n, 1);
}

namespace {

// A glyph row of plain values in pixels of type T.
template <class T>
void plainglyphrow(uint8_t *p, uint8_t bits, uint32_t fv, uint32_t bv, bool transparent) {
    T f = static_cast<T>(fv), b = static_cast<T>(bv);
    for (int k = 0; k < 8; ++k, p += sizeof(T), bits = static_cast<uint8_t>(bits << 1))
        if (bits & 0x80)
            memcpy(p, &f, sizeof f);
        else if (!transparent)
            memcpy(p, &b, sizeof b);
}

// The same row of colours that are not plain, through the depth's store.
void storedglyphrow(const depthrule &d, uint8_t *p, uint8_t bits, uint32_t fg, uint32_t bg, bool transparent) {
    for (int k = 0; k < 8; ++k, p += d.plotbytes, bits = static_cast<uint8_t>(bits << 1))
        if (bits & 0x80)
            d.store(p, fg);
        else if (!transparent)
            d.store(p, bg);
}

// The four pixels of each nibble of a glyph row in two plain values, for
// rows drawn whole: a row is then two copies of 4 pixels, not eight tests.
// Made again when the values or the pixel size change (text mostly keeps
// its colours for many characters).
struct nibbles {
    uint32_t fv, bv, size;
    bool made;
    uint8_t pixels[16][16];  // nibble n, bit 3 first: 4 pixels of up to 4 bytes
} nibbletable;

template <class T>
const nibbles &nibblesfor(uint32_t fv, uint32_t bv) {
    nibbles &t = nibbletable;
    if (!t.made || t.fv != fv || t.bv != bv || t.size != sizeof(T)) {
        T f = static_cast<T>(fv), b = static_cast<T>(bv);
        t = {fv, bv, sizeof(T), true, {}};
        for (int n = 0; n < 16; ++n)
            for (int k = 0; k < 4; ++k) memcpy(&t.pixels[n][k * sizeof(T)], (n << k) & 8 ? &f : &b, sizeof(T));
    }
    return t;
}

// The rows of a glyph in plain values, every pixel stored.
template <class T>
void opaqueglyph(uint8_t *p, const uint8_t *rows, int32_t h, size_t pitch, uint32_t fv, uint32_t bv) {
    const nibbles &t = nibblesfor<T>(fv, bv);
    constexpr size_t half = 4 * sizeof(T);
    for (int32_t r = 0; r < h; ++r, p += pitch) {
        memcpy(p, t.pixels[rows[r] >> 4], half);
        memcpy(p + half, t.pixels[rows[r] & 15], half);
    }
}

// A glyph's rows at p, a row of the screen apart, none of them clipped:
// plain colours are stored as their values (a glyph with its background
// by nibbles), others through the depth's store.
void wholeglyph(uint8_t *p, const uint8_t *rows, int32_t h, uint32_t fg, uint32_t bg, bool transparent) {
    const depthrule &d = *depthnow;
    size_t pitch = size_t{static_cast<uint32_t>(dseg.scrwidth)} * d.plotbytes;
    uint32_t fv, bv;
    if (d.plainvalue(fg, &fv) && d.plainvalue(bg, &bv)) {
        bysize(d.plotbytes, [&]<class T>(T) {
            if (!transparent) {
                opaqueglyph<T>(p, rows, h, pitch, fv, bv);
                return;
            }
            for (int32_t r = 0; r < h; ++r, p += pitch) plainglyphrow<T>(p, rows[r], fv, bv, transparent);
        });
        return;
    }
    for (int32_t r = 0; r < h; ++r, p += pitch) storedglyphrow(d, p, rows[r], fg, bg, transparent);
}

}  // namespace

void plotglyphrow(int32_t x, int32_t y, uint8_t bits, uint32_t fg, uint32_t bg, bool transparent) {
    if (uint8_t *p = spanat(x, y, 8, depthnow->plotbytes)) {
        wholeglyph(p, &bits, 1, fg, bg, transparent);
        return;
    }
    for (int k = 0; k < 8; ++k, bits = static_cast<uint8_t>(bits << 1))
        if (bits & 0x80)
            plot(wrapadd(x, k), y, fg);
        else if (!transparent)
            plot(wrapadd(x, k), y, bg);
}

void plotglyph(int32_t x, int32_t y, const uint8_t *rows, int32_t h, uint32_t fg, uint32_t bg, bool transparent) {
    // Only the rows on the drawable area are visited: the glyph's bytes for
    // the others are not read.
    rect on = {x, y, 8, h};
    if (!cliprect(on)) return;
    int32_t top = static_cast<int32_t>(on.y), first = static_cast<int32_t>(on.y - y);
    int32_t rowsleft = static_cast<int32_t>(on.h);
    if (uint8_t *p = blockat(x, top, 8, rowsleft, depthnow->plotbytes)) {
        wholeglyph(p, rows + first, rowsleft, fg, bg, transparent);
        return;
    }
    for (int32_t r = 0; r < rowsleft; ++r) plotglyphrow(x, top + r, rows[first + r], fg, bg, transparent);
}

namespace {

// A plot of the value read gives the value back at the store depths; at
// depth 0 only values without the exclusive-or bit, and at depth 24 the
// word with its alpha forced.
bool copiesplainly(const uint8_t *from, uint32_t n) {
    const depthrule &d = *depthnow;
    if (d.how == combine::store) return true;
    if (d.how != combine::xor7) return false;
    for (uint32_t i = 0; i < n; ++i)
        if (from[i] & 0x80) return false;
    return true;
}

}  // namespace

void copyrun(int32_t x, int32_t y, int32_t from, int64_t n) {
    if (n <= 0) return;
    const depthrule &d = *depthnow;
    rect on = {x, y, n, 1};
    if (cliprect(on)) {
        int32_t x0 = static_cast<int32_t>(on.x);
        uint32_t count = static_cast<uint32_t>(on.w);
        uint8_t *to = spanat(x0, y, count, d.plotbytes);
        const uint8_t *src = spanat(x0, from, count, d.plotbytes);
        if (to == nullptr || src == nullptr) {
            for (uint32_t i = 0; i < count; ++i)
                plot(wrapadd(x0, static_cast<int32_t>(i)), y, readpixel(wrapadd(x0, static_cast<int32_t>(i)), from));
        } else if (copiesplainly(src, count * d.plotbytes)) {
            memmove(to, src, size_t{count} * d.plotbytes);
        } else {
            d.replot(to, src, count);
        }
    }
    penat(x, y, n, 1);
}

void plotrect(int32_t x, int32_t y, int64_t width, int64_t rows, uint32_t colour) {
    if (width <= 0 || rows <= 0) return;
    const depthrule &d = *depthnow;
    rect on = {x, y, width, rows};
    bool any = cliprect(on);
    uint8_t *fullrows = any && on.w == dseg.scrwidth ? blockat(on.x, on.y, on.w, on.h, d.plotbytes) : nullptr;
    uint32_t value;
    if (fullrows != nullptr && d.plainvalue(colour, &value))
        fillrun(fullrows, d.plotbytes, value, static_cast<uint32_t>(on.w * on.h));  // whole rows: one run
    else if (any)
        for (int64_t r = on.y; r < on.y + on.h; ++r) plotrun(x, static_cast<int32_t>(r), width, colour);
    penat(x, y, width, rows);
}

namespace {

// Whole rows moved upwards are one move: each row is read before the rows
// above it are written, as row by row from the top. At depth 32 whole rows
// are one replot of all their pixels, in the order of their addresses, as
// row by row from the top gives (the replot reads each pixel before it
// writes any at or after it). True when the rows of `on` (cut to the
// drawable area) and their sources were moved so.
bool moverows(const rect &on, int32_t from, int32_t y) {
    const depthrule &d = *depthnow;
    bool whole = on.w == dseg.scrwidth;
    if (from <= y || (d.how != combine::store && !(d.how == combine::blend && whole))) return false;
    int64_t shift = int64_t{from} - y;
    uint8_t *to = blockat(on.x, on.y, on.w, on.h, d.plotbytes);
    uint8_t *src = blockat(on.x, on.y + shift, on.w, on.h, d.plotbytes);
    if (to == nullptr || src == nullptr) return false;
    size_t rowbytes = size_t{static_cast<uint32_t>(dseg.scrwidth)} * d.plotbytes;
    size_t runbytes = size_t(on.w) * d.plotbytes;
    if (d.how == combine::blend)
        d.replot(to, src, static_cast<uint32_t>(on.h * on.w));
    else if (whole)
        memmove(to, src, size_t(on.h) * rowbytes);
    else
        for (int64_t j = 0; j < on.h; ++j) memmove(to + j * rowbytes, src + j * rowbytes, runbytes);
    return true;
}

}  // namespace

void copyrect(int32_t x, int32_t y, int32_t from, int64_t width, int64_t rows) {
    if (width <= 0 || rows <= 0) return;
    rect on = {x, y, width, rows};
    if (cliprect(on)) {
        // Of the drawable rows, those whose source rows are drawable too move
        // in one go; the rest run by run.
        int64_t shift = int64_t{from} - y;
        rect both = {on.x, on.y + shift, on.w, on.h};
        bool any = cliprect(both);
        rect mid = {on.x, both.y - shift, on.w, both.h};
        bool moved = any && moverows(mid, from, y);
        for (int64_t r = on.y; r < on.y + on.h; ++r) {
            if (moved && r == mid.y) {
                r = mid.y + mid.h - 1;
                continue;
            }
            int64_t i = r - y;
            copyrun(x, static_cast<int32_t>(r), wrapadd(from, static_cast<int32_t>(i)), width);
        }
    }
    penat(x, y, width, rows);
}

}  // namespace rt
