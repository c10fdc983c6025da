// Device 6, the graphics screen as a character device: characters are drawn
// as 8-pixel-wide glyphs at the pen, inside the text window, in the colours
// of the attribute; carriage return and line feed move the pen; at the
// window's edges the window mode wraps, drops, scrolls or runs on. Keys read
// from it are echoed on the screen. The fonts: three built in (16, 14 and 8
// rows), chosen per character by the selector in bits 8 to 15 of nowdev or
// by the screen's height; a program may install its own in the 16-row slot.
//
// Every pixel is what the plot and read rules of the depth make of it: the
// glyph rows, the scroll and the clears go through the runs of run.cpp,
// which take a fast way only where it leaves the same pixels.
#include "core/core.h"
#include "graphics/draw/depth.h"
#include "devices/devices.h"
#include "fonts/fonts.h"
#include "graphics/graphics.h"
#include "graphics/draw/run.h"

namespace {

// The font of one character: its glyphs and their height.
struct fontchoice {
    const uint8_t *glyphs;
    int32_t height;
};

// Selector 0 takes the font of the screen's height (the 16-row slot, which
// an installed font fills, above 352 rows); 1 the 8-row font, 2 and above
// the 14-row one.
fontchoice choosefont() {
    int32_t s = (dseg.nowdev >> 8) & 0xFF;
    if (s == 0) {
        int32_t h = rt::fontheightfor(dseg.scrheight);
        s = h == 8 ? 1 : h == 14 ? 2 : 0;
    }
    if (s == 0) return {dseg.pfont16, dseg.fontheight6};
    if (s == 1) return {dseg.pfont8, 8};
    return {dseg.pfont14, 14};
}

int32_t cellx(int32_t column) { return rt::wrapmul(column, 8); }
int32_t celly(int32_t row, int32_t h) { return rt::wrapmul(row, h); }

// The window's columns in pixels, and how many.
int32_t windowleft() { return cellx(dseg.windx0); }
int64_t windowwidth() { return (int64_t{dseg.windx1} + 1 - dseg.windx0) * 8; }

// The window moves up one row of cells; its last row becomes background.
void scroll(int32_t h, uint32_t bg) {
    int32_t top = celly(dseg.windy0, h), bottom = celly(dseg.windy1, h);
    rt::copyrect(windowleft(), top, rt::wrapadd(top, h), windowwidth(), int64_t{bottom} - top);
    rt::plotrect(windowleft(), bottom, windowwidth(), h, bg);
}

// A new line in the window, with the font height and background of the
// character being written: mode 0 scrolls past the last row, mode 1 goes back
// to the first, any other lets the pen run on below the window.
void donl(int32_t h, uint32_t bg) {
    dseg.penx = windowleft();
    dseg.peny = rt::wrapadd(dseg.peny, h);
    if (dseg.peny <= celly(dseg.windy1, h)) return;
    if (dseg.windmode == 1) {
        dseg.peny = celly(dseg.windy0, h);
    } else if (dseg.windmode == 0) {
        scroll(h, bg);
        dseg.penx = windowleft();
        dseg.peny = celly(dseg.windy1, h);
    }
}

}  // namespace

namespace rt {

int32_t fontheightfor(int32_t screenheight) { return screenheight <= 200 ? 8 : screenheight <= 352 ? 14 : 16; }

int32_t chout6(int32_t c) {
    fontchoice f = choosefont();
    int32_t h = f.height;
    dseg.fontheight = h;
    const depthrule &d = *depthnow;
    uint32_t fg = d.foreground(static_cast<uint32_t>(dseg.attrib));
    uint32_t bg = d.background(static_cast<uint32_t>(dseg.attrib));
    // Equal colours at depth 0 combine by exclusive or: drawing a glyph
    // twice gives the screen back.
    if (fg == bg && d.how == combine::xor7) fg = bg = fg | 0x80;
    uint8_t b = static_cast<uint8_t>(c);
    if (b == 13) {
        dseg.penx = windowleft();
        return 0;
    }
    if (b == 10) {
        donl(h, bg);
        return 0;
    }
    if (dseg.penx > cellx(dseg.windx1)) {
        if (dseg.windmode == 2) return 0;
        if (dseg.windmode == 1)
            dseg.penx = windowleft();
        else
            donl(h, bg);
    }
    if (dseg.peny > celly(dseg.windy1, h) && dseg.windmode == 2) return 0;
    dseg.penx0 = dseg.penx;
    dseg.peny0 = dseg.peny;
    plotglyph(dseg.penx0, dseg.peny0, f.glyphs + int64_t{b} * h, h, fg, bg, fg == bg);
    dseg.penx = wrapadd(dseg.penx0, 8);
    dseg.peny = dseg.peny0;
    if (dseg.penx > cellx(dseg.windx1) && dseg.windmode == 0) donl(h, bg);
    return 0;
}

// A key byte, echoed on the screen.
int32_t chin6(int32_t) {
    int32_t c = keybyte();
    dseg.lastch = c;
    chout6(c);
    return dseg.lastch;
}

int32_t openi6(int32_t) { return openi1(0); }

}  // namespace rt

extern "C" {

// Selector below 1: the built-in 16-row font, even when another is installed.
uint8_t *intr91(int32_t selector) {
    const uint8_t *f = selector < 1 ? rt::font16 : selector == 1 ? dseg.pfont8 : dseg.pfont14;
    return const_cast<uint8_t *>(f);
}

void intr92(int32_t height, const uint8_t *font) {
    dseg.pfont16 = font;
    dseg.fontheight6 = height;
    dseg.fontheight = height;
}

}  // extern "C"
