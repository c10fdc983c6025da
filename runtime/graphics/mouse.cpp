// The mouse, read from Linux's combined device /dev/input/mice in 3-byte
// PS/2 packets, never waited for, at most one packet a call: a position in
// pixels clamped to the screen, or the raw movement since the last request.
// And the arrow pointer, 12 x 21 pixels, drawn over the picture with the
// pixels under it saved, so that hiding or moving it gives them back.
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
// - Each open closes the descriptor of the one before it.
#include <fcntl.h>
#include <string.h>

#include "core/core.h"
#include "depth.h"
#include "draw.h"
#include "graphics.h"
#include "platform/platform.h"
#include "run.h"
#include "screen.h"

namespace {

// The pointer as it looks, tip at the top left: # black, . white, blank
// leaves the pixel alone.
constexpr const char smptr[21][13] = {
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
        for (int c = 0; c < 12; ++c) n += row[c] == what;
    return n;
}
static_assert(cells('#') == 53 && cells('.') == 73 && cells(' ') == 126, "the picture as drawn");

int openedfd = -1;  // the descriptor this process opened last
dev_t openeddev;    // and the device and inode it had then
ino_t openedino;

// One packet at most: a read that gives fewer than 3 bytes (nothing waiting,
// no device, a short read) moves nothing and keeps the buttons.
void readmice() {
    if (pf::read(dseg.micefd, dseg.micemem, 3) != 3) {
        dseg.micedx = dseg.micedy = 0;
        return;
    }
    dseg.micebut = dseg.miceb0 & 7;
    int32_t dx = dseg.micedx0 - ((dseg.miceb0 & 0x10) ? 256 : 0);
    int32_t dy = dseg.micedy0 - ((dseg.miceb0 & 0x20) ? 256 : 0);
    dseg.micedx = dx;
    dseg.mickx = rt::wrapadd(dseg.mickx, dx);
    dseg.micedy = -dy;  // the device counts upward, the screen downward
    dseg.micky = rt::wrapadd(dseg.micky, -dy);
}

// The picture's cells from the bottom right up, so that the tip comes last.
template <class fn>
void eachcell(fn visit) {
    for (int r = 20; r >= 0; --r)
        for (int c = 11; c >= 0; --c) visit(r, c, rt::wrapadd(dseg.mousex, c), rt::wrapadd(dseg.mousey, r));
}

// The pointer's 12 x 21 pixels when all lie on the drawable area and in the
// mapping: then each is visited once, in any order, through the depth's
// store and load without a test per pixel. Null near an edge, where the
// cells go one by one through the plot and the read.
uint8_t *whole(size_t &stride) {
    stride = size_t{static_cast<uint32_t>(dseg.scrwidth)} * rt::depthnow->plotbytes;
    uint8_t *top = rt::runaddress(dseg.mousex, dseg.mousey, 12);
    return top != nullptr && rt::runaddress(dseg.mousex, rt::wrapadd(dseg.mousey, 20), 12) != nullptr ? top : nullptr;
}

// Calls f with a value of the pixel's type, for pixels of 1, 2 or 4 bytes:
// the box's walks then move plain values without a call per pixel.
template <class F>
void bysize(uint32_t bytes, F f) {
    if (bytes == 1)
        f(uint8_t{});
    else if (bytes == 2)
        f(uint16_t{});
    else
        f(uint32_t{});
}

// The box as values, or values into the box, in pixels of type T.
template <class T>
void takebox(const uint8_t *p, size_t stride) {
    for (int r = 0; r < 21; ++r, p += stride)
        for (int c = 0; c < 12; ++c) {
            T v;
            memcpy(&v, p + c * sizeof v, sizeof v);
            rt::mousebg[12 * r + c] = v;
        }
}

template <class T>
void givebox(uint8_t *p, size_t stride) {
    for (int r = 0; r < 21; ++r, p += stride)
        for (int c = 0; c < 12; ++c) {
            T v = static_cast<T>(rt::mousebg[12 * r + c]);
            memcpy(p + c * sizeof v, &v, sizeof v);
        }
}

void savembg() {
    const rt::depthrule &d = *rt::depthnow;
    size_t stride;
    if (uint8_t *p = whole(stride)) {
        if (d.how == rt::combine::opaque) {  // the read leaves out the forced alpha
            for (int r = 0; r < 21; ++r, p += stride)
                for (int c = 0; c < 12; ++c) rt::mousebg[12 * r + c] = d.load(p + c * d.plotbytes);
        } else {
            bysize(d.plotbytes, [&]<class T>(T) { takebox<T>(p, stride); });
        }
        return;
    }
    eachcell([](int r, int c, int32_t x, int32_t y) { rt::mousebg[12 * r + c] = rt::readpixel(x, y); });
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
    if (uint8_t *p = whole(stride)) {
        if (d.how == rt::combine::opaque) {  // the store forces the alpha again
            for (int r = 0; r < 21; ++r, p += stride)
                for (int c = 0; c < 12; ++c) putback(d, p + c * d.plotbytes, rt::mousebg[12 * r + c]);
        } else {  // every other rule puts the saved value back as it is
            bysize(d.plotbytes, [&]<class T>(T) { givebox<T>(p, stride); });
        }
        return;
    }
    eachcell([&](int r, int c, int32_t x, int32_t y) {
        dseg.penx = x;  // as the plot would
        dseg.peny = y;
        if (uint8_t *p = rt::pixeladdress(x, y)) putback(d, p, rt::mousebg[12 * r + c]);
    });
}

void showmptr() {
    const rt::depthrule &d = *rt::depthnow;
    size_t stride;
    uint8_t *p = whole(stride);
    uint32_t black, white;
    if (p != nullptr && d.plain(0, &black) && d.plain(d.white, &white)) {
        bysize(d.plotbytes, [&]<class T>(T) {
            const T b = static_cast<T>(black), w = static_cast<T>(white);
            for (int r = 0; r < 21; ++r, p += stride)
                for (int c = 0; c < 12; ++c) {
                    if (smptr[r][c] == '#') memcpy(p + c * sizeof b, &b, sizeof b);
                    if (smptr[r][c] == '.') memcpy(p + c * sizeof w, &w, sizeof w);
                }
        });
        return;
    }
    if (p != nullptr) {
        for (int r = 0; r < 21; ++r, p += stride)
            for (int c = 0; c < 12; ++c) {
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

// The mouse's descriptor is closed only while it still is the mouse: a
// program that closed that number itself (intrinsic 32) may have a file of
// its own on it by now.
void closemouse() {
    if (openedfd < 0) return;
    struct stat now;
    if (pf::fstat(openedfd, &now) == 0 && now.st_dev == openeddev && now.st_ino == openedino) pf::close(openedfd);
    openedfd = -1;
}

int32_t clamp(int32_t v, int32_t hi) { return v < 0 ? 0 : v > hi ? hi : v; }

}  // namespace

namespace rt {

bool openmouse() { return intr85() != 0; }

void resetmouse() {
    closemouse();
    openedfd = -1;
}

}  // namespace rt

extern "C" {

int32_t intr85(void) {
    closemouse();
    openedfd = dseg.micefd = rt::uninterrupted([] { return pf::open("/dev/input/mice", O_RDONLY | O_NONBLOCK); });
    if (dseg.micefd < 0) return 0;
    struct stat opened;
    if (pf::fstat(openedfd, &opened) == 0) {
        openeddev = opened.st_dev;
        openedino = opened.st_ino;
    }
    dseg.mickx = dseg.micky = dseg.mickx0 = dseg.micky0 = 0;
    dseg.micebut = 0;
    dseg.mouseptron = 0;  // counts as hidden; what it drew stays on the screen
    dseg.micex = dseg.mousex = dseg.scrwidth >> 1;
    dseg.micey = dseg.mousey = dseg.scrheight >> 1;
    return -1;
}

// The position may reach scrwidth and scrheight, one past the last pixel.
int32_t *intr86(void) {
    readmice();
    dseg.micex = clamp(rt::wrapadd(dseg.micex, dseg.micedx), dseg.scrwidth);
    dseg.micey = clamp(rt::wrapadd(dseg.micey, dseg.micedy), dseg.scrheight);
    return &dseg.micex;
}

int32_t *intr87(void) {
    readmice();
    dseg.mickdx = dseg.mickx - dseg.mickx0;
    dseg.mickx0 = dseg.mickx;
    dseg.mickdy = dseg.micky - dseg.micky0;
    dseg.micky0 = dseg.micky;
    return &dseg.mickdx;
}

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
    intr86();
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
