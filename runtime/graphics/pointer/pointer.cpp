// The arrow pointer, 12 x 21 pixels, drawn over the picture at the mouse's
// position (devices/mouse.cpp) with the pixels under it saved, so that
// hiding or moving it gives them back.
//
// Choices where the definition leaves them open:
// - The pointer leaves the graphics pen where the program had it: it is an
//   overlay, and a program drawing under a moving pointer expects its next
//   line or character to start where it left off.
// - Hiding or moving it writes the saved pixels back as they were wherever
//   the plot would combine them with the pointer's instead of storing them:
//   at depth 32 (the blend) and for depth-0 values with bit 7 set.
// - Intrinsic 78 with the pointer hidden moves the position and draws
//   nothing: there is no saved background to write back.
#include <string.h>

#include "core/core.h"
#include "graphics/draw/depth.h"
#include "graphics/draw/draw.h"
#include "graphics/graphics.h"
#include "devices/devices.h"
#include "graphics/draw/run.h"
#include "graphics/screen/screen.h"

namespace {

// The pointer as it looks, tip at the top left: # black, . white, blank
// leaves the pixel alone.
// The pointer's size in pixels: every walk of its box goes by these.
constexpr int ptrw = 12, ptrh = 21;
static_assert(ptrw * ptrh == sizeof rt::mousebg / sizeof rt::mousebg[0], "the saved box holds the pointer's pixels");

constexpr const char smptr[ptrh][ptrw + 1] = {
    "#           ",
    "##          ",
    "#.#         ",
    "#..#        ",
    "#...#       ",
    "#....#      ",
    "#.....#     ",
    "#......#    ",
    "#.......#   ",
    "#........#  ",
    "#.........# ",
    "#......#####",
    "#...#..#    ",
    "#..##..#    ",
    "#.#  #..#   ",
    "##   #..#   ",
    "#     #..#  ",
    "      #..#  ",
    "       #..# ",
    "       #..# ",
    "        ##  ",
};

constexpr int cells(char what) {
    int n = 0;
    for (const auto &row : smptr)
        for (int c = 0; c < ptrw; ++c) n += row[c] == what;
    return n;
}
static_assert(cells('#') == 53 && cells('.') == 73 && cells(' ') == 126, "the picture as drawn");

// The picture's cells from the bottom right up, so that the tip comes last.
template <class fn>
void eachcell(fn visit) {
    for (int r = ptrh - 1; r >= 0; --r)
        for (int c = ptrw - 1; c >= 0; --c) visit(r, c, rt::wrapadd(dseg.mousex, c), rt::wrapadd(dseg.mousey, r));
}

// The pointer's ptrw x ptrh pixels when all lie on the drawable area and in the
// mapping: then each is visited once, in any order, through the depth's
// store and load without a test per pixel. Null near an edge, where the
// cells go one by one through the plot and the read.
uint8_t *wholebox(size_t &stride) {
    stride = size_t{static_cast<uint32_t>(dseg.scrwidth)} * rt::depthnow->plotbytes;
    return rt::blockat(dseg.mousex, dseg.mousey, ptrw, ptrh, rt::depthnow->plotbytes);
}

// The box as values, or values into the box, in pixels of type T.
template <class T>
void takebox(const uint8_t *p, size_t stride) {
    for (int r = 0; r < ptrh; ++r, p += stride)
        for (int c = 0; c < ptrw; ++c) {
            T v;
            memcpy(&v, p + c * sizeof v, sizeof v);
            rt::mousebg[ptrw * r + c] = v;
        }
}

template <class T>
void givebox(uint8_t *p, size_t stride) {
    for (int r = 0; r < ptrh; ++r, p += stride)
        for (int c = 0; c < ptrw; ++c) {
            T v = static_cast<T>(rt::mousebg[ptrw * r + c]);
            memcpy(p + c * sizeof v, &v, sizeof v);
        }
}

void savembg() {
    const rt::depthrule &d = *rt::depthnow;
    size_t stride;
    if (uint8_t *p = wholebox(stride)) {
        if (d.how == rt::combine::opaque) {  // the read leaves out the forced alpha
            for (int r = 0; r < ptrh; ++r, p += stride)
                for (int c = 0; c < ptrw; ++c) rt::mousebg[ptrw * r + c] = d.load(p + c * d.plotbytes);
        } else {
            rt::bysize(d.plotbytes, [&]<class T>(T) { takebox<T>(p, stride); });
        }
        return;
    }
    eachcell([](int r, int c, int32_t x, int32_t y) { rt::mousebg[ptrw * r + c] = rt::readpixel(x, y); });
}

// A saved value back into its pixel: stored as it is where a plot would
// combine it with the pointer's pixel (the blend, the exclusive-or), else
// through the plot's own store (the forced alpha of depth 24).
void putback(const rt::depthrule &d, uint8_t *p, uint32_t saved) {
    if (d.how == rt::combine::blend)
        rt::storeword(p, saved);
    else if (d.how == rt::combine::xor7)
        *p = static_cast<uint8_t>(saved);
    else
        d.store(p, saved);
}

void restmbg() {
    const rt::depthrule &d = *rt::depthnow;
    size_t stride;
    if (uint8_t *p = wholebox(stride)) {
        if (d.how == rt::combine::opaque) {  // the store forces the alpha again
            for (int r = 0; r < ptrh; ++r, p += stride)
                for (int c = 0; c < ptrw; ++c) putback(d, p + c * d.plotbytes, rt::mousebg[ptrw * r + c]);
        } else {  // every other rule puts the saved value back as it is
            rt::bysize(d.plotbytes, [&]<class T>(T) { givebox<T>(p, stride); });
        }
        return;
    }
    eachcell([&](int r, int c, int32_t x, int32_t y) {
        dseg.penx = x;  // as the plot would
        dseg.peny = y;
        if (uint8_t *p = rt::pixeladdress(x, y)) putback(d, p, rt::mousebg[ptrw * r + c]);
    });
}

void showmptr() {
    const rt::depthrule &d = *rt::depthnow;
    size_t stride;
    uint8_t *p = wholebox(stride);
    uint32_t black, white;
    if (p != nullptr && d.plainvalue(0, &black) && d.plainvalue(d.white, &white)) {
        rt::bysize(d.plotbytes, [&]<class T>(T) {
            const T b = static_cast<T>(black), w = static_cast<T>(white);
            for (int r = 0; r < ptrh; ++r, p += stride)
                for (int c = 0; c < ptrw; ++c) {
                    if (smptr[r][c] == '#') memcpy(p + c * sizeof b, &b, sizeof b);
                    if (smptr[r][c] == '.') memcpy(p + c * sizeof w, &w, sizeof w);
                }
        });
        return;
    }
    if (p != nullptr) {
        for (int r = 0; r < ptrh; ++r, p += stride)
            for (int c = 0; c < ptrw; ++c) {
                if (smptr[r][c] == '#') d.store(p + c * d.plotbytes, 0);
                if (smptr[r][c] == '.') d.store(p + c * d.plotbytes, d.white);
            }
        return;
    }
    eachcell([&](int r, int c, int32_t x, int32_t y) {
        if (smptr[r][c] == '#') rt::plot(x, y, 0);
        if (smptr[r][c] == '.') rt::plot(x, y, d.white);
    });
}

// The pointer's plots leave the pen as the program had it.
void keeppen(int32_t x, int32_t y) {
    dseg.penx = x;
    dseg.peny = y;
}

}  // namespace

extern "C" {

void intr77(int32_t show) {
    int32_t penx = dseg.penx, peny = dseg.peny;
    if (show != 0) {
        if (dseg.mouseptron != 0) return;
        dseg.mouseptron = show;
        dseg.mousex = dseg.micex;
        dseg.mousey = dseg.micey;
        savembg();
        showmptr();
    } else if (dseg.mouseptron != 0) {
        dseg.mouseptron = 0;
        restmbg();
    }
    keeppen(penx, peny);
}

void intr78(void) {
    rt::mouseposition();
    if (dseg.micex == dseg.mousex && dseg.micey == dseg.mousey) return;
    if (dseg.mouseptron == 0) return;
    int32_t penx = dseg.penx, peny = dseg.peny;
    restmbg();
    dseg.mousex = dseg.micex;
    dseg.mousey = dseg.micey;
    savembg();
    showmptr();
    keeppen(penx, peny);
}

}  // extern "C"
