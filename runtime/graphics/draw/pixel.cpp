// Plotting and reading one pixel, and the pen.
//
// Pixel (x, y) is element y * scrwidth + x from framebuf, of the pixel size
// of the depth; rows below scrheight2 are drawable. Coordinates are compared
// unsigned, so points off the screen are dropped and read back as 0, and no
// store leaves the mapped bytes.
#include "core/core.h"
#include "graphics/draw/depth.h"
#include "graphics/draw/draw.h"

namespace rt {

uint8_t *pixeladdress(int32_t x, int32_t y) { return pixelat(x, y, depthnow->plotshift()); }

void plot(int32_t x, int32_t y, uint32_t colour) { plotnow(x, y, colour); }

uint32_t readpixel(int32_t x, int32_t y) {
    const uint8_t *p = pixeladdress(x, y);
    return p != nullptr ? depthnow->load(p) : 0;
}

}  // namespace rt

extern "C" {

void intr41(int32_t x, int32_t y, int32_t colour) { rt::plot(x, y, static_cast<uint32_t>(colour)); }
void intr41a(int32_t x, int32_t y, int32_t colour) __attribute__((alias("intr41")));

int32_t intr44(int32_t x, int32_t y) { return static_cast<int32_t>(rt::readpixel(x, y)); }
int32_t intr44a(int32_t x, int32_t y) __attribute__((alias("intr44")));

void intr43(int32_t x, int32_t y) {
    dseg.penx = x;
    dseg.peny = y;
}

}  // extern "C"
