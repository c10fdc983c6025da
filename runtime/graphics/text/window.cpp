// The text window of the graphics screen, in character cells, and the
// attribute: set, made whole, cleared, and cells recoloured.
#include "arith/arith.h"
#include "core/core.h"
#include "graphics/draw/depth.h"
#include "graphics/draw/draw.h"
#include "graphics/graphics.h"
#include "graphics/draw/run.h"

namespace rt {

void fullwind() {
    dseg.windx0 = 0;
    dseg.windy0 = 0;
    dseg.windx1 = static_cast<int32_t>(static_cast<uint32_t>(dseg.scrwidth) >> 3) - 1;
    dseg.windy1 = static_cast<int32_t>(udiv(static_cast<uint32_t>(dseg.scrheight),
                                             static_cast<uint32_t>(dseg.fontheight)).quot) - 1;
}

int32_t openo6(int32_t) {
    dseg.attrib = static_cast<int32_t>(depthnow->textattrib);
    dseg.penx = 0;
    dseg.peny = 0;
    dseg.windmode = 0;
    fullwind();
    return 0;
}

}  // namespace rt

extern "C" {

void intr69(int32_t attribute) { dseg.attrib = attribute; }

void intr70(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t mode, int32_t clear) {
    dseg.windx0 = x0;
    dseg.windy0 = y0;
    dseg.windx1 = x1;
    dseg.windy1 = y1;
    dseg.windmode = mode;
    if (clear != 0) {
        int64_t h = dseg.fontheight;
        int64_t top = h * y0, left = int64_t{x0} * 8;
        rt::rect window = {left, top, (int64_t{x1} + 1) * 8 - left, h * (int64_t{y1} + 1) - top};
        uint32_t bg = rt::depthnow->background(static_cast<uint32_t>(dseg.attrib));
        if (rt::cliprect(window))
            rt::plotrect(static_cast<int32_t>(window.x), static_cast<int32_t>(window.y), window.w, window.h, bg);
    }
    dseg.penx = rt::wrapmul(x0, 8);
    dseg.peny = rt::wrapmul(dseg.fontheight, y0);
}

// Each cell's glyph pixels take the new foreground and the rest the new
// background, telling them apart by the cell's reference pixel: the right
// one of its second-to-last row, which the fonts leave clear.
void intr72(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t attribute) {
    if (x0 > x1) {
        int32_t t = x0;
        x0 = x1;
        x1 = t;
    }
    if (y0 > y1) {
        int32_t t = y0;
        y0 = y1;
        y1 = t;
    }
    int32_t penx = dseg.penx, peny = dseg.peny;
    const rt::depthrule &d = *rt::depthnow;
    uint32_t fg = d.foreground(static_cast<uint32_t>(attribute));
    uint32_t bg = d.background(static_cast<uint32_t>(attribute));
    int64_t h = dseg.fontheight;
    // Only cells with a pixel on the drawable area change anything.
    int64_t r0 = y0 > 0 ? y0 : 0, c0 = x0 > 0 ? x0 : 0, r1 = y1, c1 = x1;
    if (h > 0 && r1 > (int64_t{dseg.scrheight2} - 1) / h) r1 = (int64_t{dseg.scrheight2} - 1) / h;
    if (c1 > (int64_t{dseg.scrwidth} - 1) / 8) c1 = (int64_t{dseg.scrwidth} - 1) / 8;
    if (h <= 0) r1 = -1;  // cells without rows
    for (int64_t r = r0; r <= r1; ++r)
        for (int64_t c = c0; c <= c1; ++c) {
            int64_t left = 8 * c, top = h * r;
            uint32_t ref = rt::readpixel(static_cast<int32_t>(left + 7), static_cast<int32_t>(top + h - 2));
            // Only the cell's drawable part is visited (a cell of a very tall
            // font reaches far below the screen).
            rt::rect cell = {left, top, 8, h};
            if (!rt::cliprect(cell)) continue;
            for (int64_t y = cell.y; y < cell.y + cell.h; ++y)
                for (int64_t x = cell.x; x < cell.x + cell.w; ++x) {
                    int32_t px = static_cast<int32_t>(x), py = static_cast<int32_t>(y);
                    rt::plot(px, py, rt::readpixel(px, py) == ref ? bg : fg);
                }
        }
    dseg.penx = penx;
    dseg.peny = peny;
}

}  // extern "C"
