// Image copies: rows of pixels in the screen's own format, copied as they
// are (no blend, no forced alpha), clipped to the drawable area so that only
// the part of the image that lies on the screen is copied.
#include <string.h>

#include "core/core.h"
#include "graphics/draw/depth.h"
#include "graphics/draw/draw.h"

extern "C" void intr81(int32_t x, int32_t y, int32_t width, int32_t height, const uint8_t *img) {
    dseg.image = const_cast<uint8_t *>(img);
    dseg.imagehi = height;
    int64_t b = rt::depthnow->copybytes();
    rt::rect on = {x, y, width, height};
    if (!rt::cliprect(on)) return;
    int64_t x0 = on.x, y0 = on.y, x1 = on.x + on.w, y1 = on.y + on.h;
    int64_t rowbytes = int64_t{width} * b, len = (x1 - x0) * b, pitch = int64_t{dseg.scrwidth} * b;
    // The rows that lie wholly inside the mapping are the first ones: the
    // count comes from one division, and the rows then need only a copy.
    int64_t room = int64_t{dseg.framelen} - len - x0 * b;
    if (room < 0) return;
    if (room / pitch + 1 < y1) y1 = room / pitch + 1;
    uint8_t *to = dseg.framebuf + y0 * pitch + x0 * b;
    const uint8_t *from = img + (y0 - y) * rowbytes + (x0 - x) * b;
    for (int64_t r = y0; r < y1; ++r, to += pitch, from += rowbytes) memcpy(to, from, static_cast<size_t>(len));
}
