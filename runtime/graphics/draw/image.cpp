// Image copies: rows of pixels in the screen's own format, copied as they
// are (no blend, no forced alpha), clipped to the drawable area so that only
// the part of the image that lies on the screen is copied.
#include <string.h>

#include "core/core.h"
#include "graphics/draw/blend.h"
#include "graphics/draw/clip.h"
#include "graphics/draw/depth.h"
#include "graphics/draw/draw.h"

extern "C" void intr81(int32_t x, int32_t y, int32_t width, int32_t height, const uint8_t *img) {
    dseg.image = const_cast<uint8_t *>(img);
    dseg.imagehi = height;
    int64_t b = rt::depthnow->copybytes();
    rt::rect on = {x, y, width, height};
    if (!rt::cliprect(on)) return;
    // The rows wholly inside the mapping are the top ones, and only they are copied.
    int64_t rowbytes = int64_t{width} * b, len = on.w * b, pitch = int64_t{dseg.scrwidth} * b;
    int64_t rows = rt::mappedrows(on, static_cast<uint32_t>(b));
    uint8_t *to = dseg.framebuf + on.y * pitch + on.x * b;
    const uint8_t *from = img + (on.y - y) * rowbytes + (on.x - x) * b;
    for (int64_t r = 0; r < rows; ++r, to += pitch, from += rowbytes) rt::spans->copy(to, from, static_cast<size_t>(len));
}
