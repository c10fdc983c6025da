#include "graphics/draw/run.h"

#include <string.h>

#include "core/core.h"
#include "graphics/draw/depth.h"
#include "graphics/draw/draw.h"
#include "system/system.h"

namespace rt {

uint8_t *runaddress(int32_t x, int32_t y, uint32_t n) {
    uint64_t last = uint64_t{static_cast<uint32_t>(x)} + n - 1;
    if (n == 0 || last >= static_cast<uint32_t>(dseg.scrwidth)) return nullptr;
    if (static_cast<uint32_t>(y) >= static_cast<uint32_t>(dseg.scrheight2)) return nullptr;
    uint32_t size = depthnow->plotbytes;
    uint64_t first = uint64_t{static_cast<uint32_t>(y)} * static_cast<uint32_t>(dseg.scrwidth) +
                     static_cast<uint32_t>(x);
    if ((first + n) * size > dseg.framelen) return nullptr;
    return dseg.framebuf + first * size;
}

namespace {

// n copies of a plain value, in pixels of size bytes.
void fillrun(uint8_t *p, uint32_t size, uint32_t value, uint32_t n) {
    if (size == 1)
        fillbytes(p, static_cast<uint8_t>(value), n);
    else if (size == 2)
        fillhalfwords(p, value, n);
    else
        fillwords(p, value, n);
}

// The part of row y from x, n pixels long, that is drawable.
bool cliprow(int32_t x, int32_t y, int64_t n, int64_t &cx, int64_t &cn) {
    rect r = {x, y, n, 1};
    bool any = cliprect(r);
    cx = r.x;
    cn = r.w;
    return any;
}

}  // namespace

void plotrun(int32_t x, int32_t y, int64_t n, uint32_t colour) {
    if (n <= 0) return;
    int64_t cx, cn;
    if (cliprow(x, y, n, cx, cn)) {
        const depthrule &d = *depthnow;
        uint8_t *p = runaddress(static_cast<int32_t>(cx), y, static_cast<uint32_t>(cn));
        uint32_t value;
        if (p == nullptr)
            for (int64_t i = 0; i < cn; ++i) plot(static_cast<int32_t>(cx + i), y, colour);
        else if (d.plain(colour, &value))
            fillrun(p, d.plotbytes, value, static_cast<uint32_t>(cn));
        else
            d.run(p, colour, static_cast<uint32_t>(cn));
    }
    dseg.penx = wrapadd(x, static_cast<int32_t>(n - 1));
    dseg.peny = y;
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

}  // namespace

void plotglyphrow(int32_t x, int32_t y, uint8_t bits, uint32_t fg, uint32_t bg, bool transparent) {
    const depthrule &d = *depthnow;
    uint8_t *p = runaddress(x, y, 8);
    uint32_t fv, bv;
    if (p != nullptr && d.plain(fg, &fv) && d.plain(bg, &bv)) {
        bysize(d.plotbytes, [&]<class T>(T) { plainglyphrow<T>(p, bits, fv, bv, transparent); });
    } else if (p != nullptr) {
        storedglyphrow(d, p, bits, fg, bg, transparent);
    } else {
        for (int k = 0; k < 8; ++k, bits = static_cast<uint8_t>(bits << 1))
            if (bits & 0x80)
                plot(wrapadd(x, k), y, fg);
            else if (!transparent)
                plot(wrapadd(x, k), y, bg);
    }
}

namespace {

uint8_t *blockaddress(int32_t x, int64_t y, uint32_t n, int64_t rows);

// A glyph's rows at p, a row of the screen apart, none of them clipped:
// plain colours are stored as their values, others through the depth's
// store.
void wholeglyph(uint8_t *p, const uint8_t *rows, int32_t h, uint32_t fg, uint32_t bg, bool transparent) {
    const depthrule &d = *depthnow;
    size_t pitch = size_t{static_cast<uint32_t>(dseg.scrwidth)} * d.plotbytes;
    uint32_t fv, bv;
    if (d.plain(fg, &fv) && d.plain(bg, &bv)) {
        bysize(d.plotbytes, [&]<class T>(T) {
            for (int32_t r = 0; r < h; ++r, p += pitch) plainglyphrow<T>(p, rows[r], fv, bv, transparent);
        });
        return;
    }
    for (int32_t r = 0; r < h; ++r, p += pitch) storedglyphrow(d, p, rows[r], fg, bg, transparent);
}

}  // namespace

void plotglyph(int32_t x, int32_t y, const uint8_t *rows, int32_t h, uint32_t fg, uint32_t bg, bool transparent) {
    if (h <= 0) return;
    if (uint8_t *p = blockaddress(x, y, 8, h)) {
        wholeglyph(p, rows, h, fg, bg, transparent);
        return;
    }
    for (int32_t r = 0; r < h; ++r) plotglyphrow(x, wrapadd(y, r), rows[r], fg, bg, transparent);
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
    int64_t cx, cn;
    const depthrule &d = *depthnow;
    if (cliprow(x, y, n, cx, cn)) {
        int32_t x0 = static_cast<int32_t>(cx);
        uint32_t count = static_cast<uint32_t>(cn);
        uint8_t *to = runaddress(x0, y, count);
        const uint8_t *src = runaddress(x0, from, count);
        if (to == nullptr || src == nullptr) {
            for (uint32_t i = 0; i < count; ++i)
                plot(wrapadd(x0, static_cast<int32_t>(i)), y, readpixel(wrapadd(x0, static_cast<int32_t>(i)), from));
        } else if (copiesplainly(src, count * d.plotbytes)) {
            memmove(to, src, size_t{count} * d.plotbytes);
        } else {
            d.replot(to, src, count);
        }
    }
    dseg.penx = wrapadd(x, static_cast<int32_t>(n - 1));
    dseg.peny = y;
}

namespace {

// The drawable part of a rectangle: its rows i in [first, last) (those
// whose row y + i is drawable) and its columns [cx, cx + cn); false, with no
// rows, when nothing of it is drawable.
bool drawable(int32_t x, int32_t y, int64_t width, int64_t rows, int64_t &first, int64_t &last, int64_t &cx,
              int64_t &cn) {
    rect r = {x, y, width, rows};
    bool any = cliprect(r);
    first = r.y - y;
    last = any ? first + r.h : first;
    cx = r.x;
    cn = r.w;
    return any;
}

// The address of the block of rows [y, y + rows) from column x, width n,
// when all of it is drawable and mapped; the rows follow each other at the
// screen's width.
uint8_t *blockaddress(int32_t x, int64_t y, uint32_t n, int64_t rows) {
    if (rows <= 0 || y < 0 || y + rows > dseg.scrheight2) return nullptr;
    uint8_t *first = runaddress(x, static_cast<int32_t>(y), n);
    return first != nullptr && runaddress(x, static_cast<int32_t>(y + rows - 1), n) != nullptr ? first : nullptr;
}

}  // namespace

void plotrect(int32_t x, int32_t y, int64_t width, int64_t rows, uint32_t colour) {
    int64_t first, last, cx, cn;
    bool any = drawable(x, y, width, rows, first, last, cx, cn);
    const depthrule &d = *depthnow;
    uint32_t value;
    uint8_t *block = any ? blockaddress(static_cast<int32_t>(cx), y + first, static_cast<uint32_t>(cn), last - first) : nullptr;
    if (block != nullptr && cn == dseg.scrwidth && d.plain(colour, &value)) {
        fillrun(block, d.plotbytes, value, static_cast<uint32_t>((last - first) * cn));  // whole rows: one run
        first = last;
    }
    for (int64_t i = first; i < last; ++i) plotrun(x, static_cast<int32_t>(y + i), width, colour);
    if (width > 0 && rows > 0) {
        dseg.penx = wrapadd(x, static_cast<int32_t>(width - 1));
        dseg.peny = wrapadd(y, static_cast<int32_t>(rows - 1));
    }
}

void copyrect(int32_t x, int32_t y, int32_t from, int64_t width, int64_t rows) {
    int64_t first, last, cx, cn;
    bool any = drawable(x, y, width, rows, first, last, cx, cn);
    // Of those, the rows whose source is drawable too, in [mid0, mid1).
    int64_t mid0 = first > -int64_t{from} ? first : -int64_t{from};
    int64_t mid1 = last < int64_t{dseg.scrheight2} - from ? last : int64_t{dseg.scrheight2} - from;
    const depthrule &d = *depthnow;
    bool fast = mid0 < mid1 && any;
    uint32_t n = static_cast<uint32_t>(cn);
    uint8_t *to = fast ? blockaddress(static_cast<int32_t>(cx), y + mid0, n, mid1 - mid0) : nullptr;
    uint8_t *src = fast ? blockaddress(static_cast<int32_t>(cx), from + mid0, n, mid1 - mid0) : nullptr;
    size_t rowbytes = size_t{static_cast<uint32_t>(dseg.scrwidth)} * d.plotbytes;
    size_t runbytes = size_t{n} * d.plotbytes;
    // Whole rows moved upwards are one move: each row is read before the
    // rows above it are written, as row by row from the top.
    bool plain = to != nullptr && src != nullptr && from > y && d.how == combine::store;
    for (int64_t i = first; i < last; ++i) {
        if (plain && i == mid0) {
            if (cn == dseg.scrwidth) {
                memmove(to, src, static_cast<size_t>(mid1 - mid0) * rowbytes);
            } else {
                for (int64_t j = 0; j < mid1 - mid0; ++j) memmove(to + j * rowbytes, src + j * rowbytes, runbytes);
            }
            i = mid1 - 1;
            continue;
        }
        copyrun(x, static_cast<int32_t>(y + i), wrapadd(from, static_cast<int32_t>(i)), width);
    }
    if (width > 0 && rows > 0) {
        dseg.penx = wrapadd(x, static_cast<int32_t>(width - 1));
        dseg.peny = wrapadd(y, static_cast<int32_t>(rows - 1));
    }
}

}  // namespace rt
