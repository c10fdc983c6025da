// The text window of the graphics screen, in character cells, and the
// attribute: set, made whole, cleared, and cells recoloured.
#include "arith/arith.h"
#include "core/core.h"
#include "graphics/draw/clip.h"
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
        if (rt::cliprect(window))  // so that the window's corner fits a plot's word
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
    // Only cells with a pixel on the drawable area change anything, and of
    // a cell only its drawable part is visited (a cell of a very tall font
    // reaches far below the screen).
    rt::rect cells = {int64_t{x0} * 8, int64_t{y0} * h, (int64_t{x1} - x0 + 1) * 8, (int64_t{y1} - y0 + 1) * h};
    if (h <= 0 || !rt::cliprect(cells)) return;
    for (int64_t r = cells.y / h; r <= (cells.y + cells.h - 1) / h; ++r)
        for (int64_t c = cells.x / 8; c <= (cells.x + cells.w - 1) / 8; ++c) {
            int64_t left = 8 * c, top = h * r;
            uint32_t ref = rt::readpixel(static_cast<int32_t>(left + 7), static_cast<int32_t>(top + h - 2));
            rt::rect cell = {left, top, 8, h};
            rt::cliprect(cell);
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
