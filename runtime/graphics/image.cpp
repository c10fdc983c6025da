// Image copies: rows of pixels in the screen's own format, copied as they
// are (no blend, no forced alpha), clipped to the drawable area so that only
// the part of the image that lies on the screen is copied.
#include <string.h>

#include "core/core.h"
#include "depth.h"

extern "C" void intr81(int32_t x, int32_t y, int32_t width, int32_t height, const uint8_t *img) {
    dseg.image = const_cast<uint8_t *>(img);
    dseg.imagehi = height;
    int64_t b = rt::depthnow->copybytes();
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
