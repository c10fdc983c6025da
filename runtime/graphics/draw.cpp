// Drawing into the mapped framebuffer: plot and read one pixel, the pen,
// lines (a fast horizontal fill for plain colours, otherwise a walk from the
// pen with an optional dotted pattern) and image copies.
//
// Pixel (x, y) is element y * scrwidth + x from framebuf, of the pixel size
// of the depth; rows below scrheight2 are drawable. Coordinates are compared
// unsigned, so points off the screen are dropped and read back as 0, and no
// store leaves the mapped bytes. An image copy is clipped to the drawable
// area: only the part of the image that lies on the screen is copied.
#include <string.h>

#include "core/core.h"
#include "graphics.h"
#include "system/memory.h"


namespace {

bool ondrawable(int32_t x, int32_t y) {
    return static_cast<uint32_t>(y) < static_cast<uint32_t>(dseg.scrheight2) &&
           static_cast<uint32_t>(x) < static_cast<uint32_t>(dseg.scrwidth);
}

// Bytes of a pixel as the plot stores it at the current depth.
uint32_t pixelsize() {
    int32_t depth = dseg.scrdepth;
    return depth <= 8 ? 1 : depth < 24 ? 2 : 4;
}

// The pixel's address when it lies wholly inside the mapping, else null.
uint8_t *pixel(int32_t x, int32_t y, uint32_t size) {
    uint64_t index = uint64_t{static_cast<uint32_t>(y)} * static_cast<uint32_t>(dseg.scrwidth) +
                     static_cast<uint32_t>(x);
    if ((index + 1) * size > dseg.framelen) return nullptr;
    return dseg.framebuf + index * size;
}

uint32_t loadword(const uint8_t *p) {
    uint32_t w;
    memcpy(&w, p, 4);
    return w;
}
void storeword(uint8_t *p, uint32_t w) { memcpy(p, &w, 4); }

// The colour onto the old pixel by the colour's alpha: per byte lane, for
// each alpha bit from the lowest up, the colour's share and the old pixel's
// share are halved and the bit's owner adds its byte. Two lanes at a time
// sit in the halves of a word, with room for the carry.
uint32_t blend(uint32_t colour, uint32_t old) {
    uint32_t alpha = colour >> 24, result = 0;
    constexpr uint32_t lanes = 0x00FF00FF;
    for (int shift = 0; shift <= 8; shift += 8) {
        uint32_t s = (colour >> shift) & lanes, d = (old >> shift) & lanes;
        uint32_t as = 0, ad = 0;
        for (int bit = 0; bit < 8; ++bit) {
            if ((alpha >> bit) & 1) {
                as = ((as + s) >> 1) & lanes;
                ad = (ad >> 1) & lanes;
            } else {
                as = (as >> 1) & lanes;
                ad = ((ad + d) >> 1) & lanes;
            }
        }
        result |= (as + ad) << shift;  // a lane's sum is at most 254
    }
    return result | 0xFF000000;
}

void plot(int32_t x, int32_t y, int32_t c) {
    dseg.penx = x;
    dseg.peny = y;
    if (!ondrawable(x, y)) return;
    int32_t depth = dseg.scrdepth;
    uint32_t colour = static_cast<uint32_t>(c);
    uint8_t *p = pixel(x, y, pixelsize());
    if (p == nullptr) return;
    if (depth == 8) {
        *p = static_cast<uint8_t>(colour);
    } else if (depth < 8) {
        *p = (colour & 0x80) ? static_cast<uint8_t>((colour ^ *p) & 0x7F) : static_cast<uint8_t>(colour);
    } else if (depth == 24) {
        storeword(p, colour | 0xFF000000);
    } else if (depth > 24) {
        storeword(p, blend(colour, loadword(p)));
    } else {
        uint16_t h = static_cast<uint16_t>(colour);
        memcpy(p, &h, 2);
    }
}

// Depths without a pixel format of their own read as the plot writes them.
int32_t readpixel(int32_t x, int32_t y) {
    if (!ondrawable(x, y)) return 0;
    int32_t depth = dseg.scrdepth;
    const uint8_t *p = pixel(x, y, pixelsize());
    if (p == nullptr) return 0;
    if (depth <= 8) return *p;
    if (depth < 24) {
        uint16_t h;
        memcpy(&h, p, 2);
        return h;
    }
    uint32_t w = loadword(p);
    return static_cast<int32_t>(depth == 24 ? w & 0x00FFFFFF : w);
}

bool qualifies(uint32_t colour) {
    int32_t depth = dseg.scrdepth;
    if (depth >= 0 && depth <= 8) return (colour & 0xFF00) == 0 && (depth == 8 || (colour & 0x80) == 0);
    if (depth == 16 || depth == 24) return (colour >> 24) == 0;
    if (depth == 32) return colour >= 0xFF000000;
    return false;
}

// Fills columns left to right of row y, clipped to the row and the mapping.
void hfill(int32_t y, int64_t left, int64_t right, uint32_t colour) {
    if (left < 0) left = 0;
    if (right < 0 || left >= dseg.scrwidth) return;
    if (right >= dseg.scrwidth) right = dseg.scrwidth - 1;
    // Only depths 0 to 8, 16, 24 and 32 reach the fill.
    uint32_t size = pixelsize();
    uint64_t first = (uint64_t{static_cast<uint32_t>(y)} * static_cast<uint32_t>(dseg.scrwidth) +
                      static_cast<uint64_t>(left)) * size;
    uint64_t count = static_cast<uint64_t>(right - left + 1);
    if (first >= dseg.framelen) return;
    if (first + count * size > dseg.framelen) count = (dseg.framelen - first) / size;
    uint8_t *p = dseg.framebuf + first;
    uint32_t n = static_cast<uint32_t>(count);
    if (size == 1)
        intr101(p, static_cast<int32_t>(colour), static_cast<int32_t>(n));
    else if (size == 2)
        rt::fillhalfwords(p, colour, n);
    else
        rt::fillwords(p, colour | 0xFF000000, n);
}

// The line pattern: depths 0 and 8 take bits 8 to 15 of the colour, 16 and
// 24 bits 24 to 31, 32 none. A 1 bit skips a point.
uint32_t pattern(uint32_t colour) {
    int32_t d = dseg.scrdepth & ~8;
    if (d < 16) return (colour >> 8) & 0xFF;
    if (d == 16) return colour >> 24;
    return 0;
}

void walk(int32_t x, int32_t y, int32_t colour) {
    int64_t px = dseg.penx, py = dseg.peny;
    int64_t dx = int64_t{x} - px, dy = int64_t{y} - py;
    int64_t sx = dx >= 0 ? 1 : -1, sy = dy >= 0 ? 1 : -1;
    dx = dx < 0 ? -dx : dx;
    dy = dy < 0 ? -dy : dy;
    bool xmajor = dx >= dy;
    int64_t major = xmajor ? dx : dy, minor = xmajor ? dy : dx;
    int64_t err = 2 * minor - major, straight = 2 * minor, diagonal = 2 * (minor - major);
    uint32_t p = pattern(static_cast<uint32_t>(colour));
    for (int64_t i = 0; i <= major; ++i) {
        uint32_t skip = (p >> 7) & 1;
        p = ((p << 1) | skip) & 0xFF;
        if (!skip) plot(static_cast<int32_t>(px), static_cast<int32_t>(py), colour);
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

extern "C" {

void intr41(int32_t x, int32_t y, int32_t colour) { plot(x, y, colour); }
void intr41a(int32_t x, int32_t y, int32_t colour) __attribute__((alias("intr41")));

int32_t intr44(int32_t x, int32_t y) { return readpixel(x, y); }
int32_t intr44a(int32_t x, int32_t y) __attribute__((alias("intr44")));

void intr43(int32_t x, int32_t y) {
    dseg.penx = x;
    dseg.peny = y;
}

void intr42(int32_t x, int32_t y, int32_t colour) {
    if (y == dseg.peny) {
        if (static_cast<uint32_t>(y) >= static_cast<uint32_t>(dseg.scrheight2)) {
            dseg.penx = x;
            return;
        }
        if (qualifies(static_cast<uint32_t>(colour))) {
            int32_t left = x < dseg.penx ? x : dseg.penx, right = x < dseg.penx ? dseg.penx : x;
            dseg.penx = x;
            hfill(y, left, right, static_cast<uint32_t>(colour));
            return;
        }
    }
    walk(x, y, colour);
}

void intr81(int32_t x, int32_t y, int32_t width, int32_t height, const uint8_t *img) {
    dseg.image = const_cast<uint8_t *>(img);
    dseg.imagehi = height;
    int32_t depth = dseg.scrdepth;
    int64_t b = depth < 16 ? 1 : depth == 16 ? 2 : 4;
    int64_t x0 = x > 0 ? x : 0, y0 = y > 0 ? y : 0;
    int64_t x1 = int64_t{x} + width, y1 = int64_t{y} + height;
    if (x1 > dseg.scrwidth) x1 = dseg.scrwidth;
    if (y1 > dseg.scrheight2) y1 = dseg.scrheight2;
    if (x0 >= x1 || y0 >= y1) return;
    int64_t rowbytes = int64_t{width} * b, len = (x1 - x0) * b;
    for (int64_t r = y0; r < y1; ++r) {
        int64_t to = (r * dseg.scrwidth + x0) * b;
        if (to + len > dseg.framelen) return;
        memcpy(dseg.framebuf + to, img + (r - y) * rowbytes + (x0 - x) * b, static_cast<size_t>(len));
    }
}

}  // extern "C"
