// The framebuffer /dev/fb0, mapped into the process: start-up, video modes
// by number or geometry (two pages each), the clear, panning between pages,
// the vertical-blank wait and blanking.
//
// Every write of the drawing routines stays inside the bytes mapped
// (dseg.framelen): a start-up depth that maps fewer bytes per pixel than
// drawing addresses, or a geometry set by the program, cannot make them
// write past the mapping. When a mapping fails there is nothing to draw
// into: framebuf and framelen are 0 and drawing does nothing.
#include <fcntl.h>
#include <linux/fb.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/mman.h>

#include "core/core.h"
#include "devices/devices.h"
#include "graphics.h"
#include "platform/platform.h"

namespace {

fb_var_screeninfo vinfo;
fb_fix_screeninfo finfo;

// The video modes: number, width, height, depth. The first entry with the
// number asked for is taken, and -1, the last, stands for every other number.
struct mode {
    int32_t number, width, height, depth;
};
constexpr mode svtbl[42] = {
    {0, 320, 200, 0},       {1, 320, 200, 0},       {2, 1280, 720, 16},     {3, 1280, 720, 16},
    {4, 320, 200, 0},       {5, 320, 200, 0},       {6, 640, 200, 0},       {7, 1280, 720, 0},
    {13, 320, 200, 0},      {14, 640, 200, 0},      {15, 640, 350, 0},      {16, 640, 350, 0},
    {17, 640, 480, 0},      {18, 640, 480, 0},      {19, 320, 200, 8},      {106, 800, 600, 0},
    {256, 640, 400, 8},     {257, 640, 480, 8},     {258, 800, 600, 0},     {259, 800, 600, 8},
    {260, 1024, 768, 0},    {261, 1024, 768, 8},    {262, 1280, 1024, 0},   {263, 1280, 1024, 8},
    {269, 320, 200, 16},    {270, 320, 200, 16},    {271, 320, 200, 24},    {272, 640, 480, 16},
    {273, 640, 480, 16},    {274, 640, 480, 24},    {275, 800, 600, 16},    {276, 800, 600, 16},
    {277, 800, 600, 24},    {278, 1024, 768, 16},   {279, 1024, 768, 16},   {280, 1024, 768, 24},
    {281, 1280, 1024, 16},  {282, 1280, 1024, 16},  {283, 1280, 1024, 24},  {548, 848, 480, 16},
    {549, 848, 480, 24},    {-1, 640, 480, 8},
};
static_assert(svtbl[41].number == -1);

// Bits per pixel of the framebuffer for a drawing depth.
uint32_t fbbits(int32_t depth) { return depth > 16 ? 32 : depth == 16 ? 16 : 8; }

void map(uint64_t bytes, int fd) {
    void *p = bytes == 0 || bytes > UINT32_MAX
                  ? MAP_FAILED
                  : pf::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) {
        dseg.framebuf = nullptr;
        dseg.framelen = 0;
        return;
    }
    dseg.framebuf = static_cast<uint8_t *>(p);
    dseg.framelen = static_cast<uint32_t>(bytes);
}

void diagnostic(const char *text) {
    puts(text);
    fflush(stdout);  // before the runtime's own unbuffered output goes on
}

}  // namespace

namespace rt {

void setfbp() {
    dseg.fbfd = pf::open("/dev/fb0", O_RDWR);
    pf::ioctl(dseg.fbfd, FBIOGET_VSCREENINFO, &vinfo);
    pf::ioctl(dseg.fbfd, FBIOGET_FSCREENINFO, &finfo);
    dseg.scrwidth = dseg.scrwidth0 = static_cast<int32_t>(vinfo.xres);
    dseg.scrheight = dseg.scrheight0 = dseg.scrheight2 = static_cast<int32_t>(vinfo.yres);
    dseg.scrdepth = dseg.scrdepth0 = static_cast<int32_t>(vinfo.bits_per_pixel);
    map(uint64_t{vinfo.xres} * vinfo.yres * (vinfo.bits_per_pixel / 8), dseg.fbfd);
    dseg.bytesPerLine = static_cast<int32_t>(finfo.line_length);
    if (dseg.bytesPerLine == 0) dseg.bytesPerLine = wrapmul(2, dseg.scrwidth);
}

bool geometrychanged() {
    return dseg.scrwidth != dseg.scrwidth0 || dseg.scrheight != dseg.scrheight0 ||
           dseg.scrdepth != dseg.scrdepth0;
}

}  // namespace rt

extern "C" {

void intr88(int32_t show);

// Only page 0 is cleared; each row is cut at the end of the mapping.
void intr40(void) {
    dseg.penx = 0;
    dseg.peny = 0;
    if (dseg.framebuf == nullptr) return;
    uint64_t row = uint64_t{static_cast<uint32_t>(dseg.scrwidth)} * fbbits(dseg.scrdepth) / 8;
    uint64_t rows = static_cast<uint32_t>(dseg.scrheight);
    if (row == static_cast<uint32_t>(dseg.bytesPerLine) && row * rows <= dseg.framelen) {
        memset(dseg.framebuf, 0, row * rows);  // rows without padding: one run
        return;
    }
    uint64_t at = 0;
    for (uint32_t r = 0; r < static_cast<uint32_t>(dseg.scrheight) && at < dseg.framelen; ++r) {
        uint64_t n = row < dseg.framelen - at ? row : dseg.framelen - at;
        memset(dseg.framebuf + at, 0, n);
        at += static_cast<uint32_t>(dseg.bytesPerLine);
        if (dseg.bytesPerLine <= 0) break;
    }
}

void intr84(int32_t width, int32_t height, int32_t depth) {
    depth &= 0x38;
    if (depth > 32) depth = 32;
    dseg.scrdepth = depth;
    dseg.scrheight = height;
    dseg.scrheight2 = rt::wrapmul(2, height);
    dseg.scrwidth = width;
    int32_t font = height <= 200 ? 8 : height <= 352 ? 14 : 16;
    dseg.fontheight = dseg.fontheight6 = font;
    rt::openo6(0);
    intr88(0);
    // The mouse pointer counts as not drawn here once the mouse joins.
    int fd = pf::open("/dev/fb0", O_RDWR);
    dseg.fbfd = dseg.palfbfd = fd;

    pf::ioctl(fd, FBIOGET_VSCREENINFO, &vinfo);
    uint32_t bits = fbbits(depth);
    vinfo.xres = vinfo.xres_virtual = static_cast<uint32_t>(width);
    vinfo.yres = static_cast<uint32_t>(height);
    vinfo.yres_virtual = 2 * static_cast<uint32_t>(height);
    vinfo.bits_per_pixel = bits;
    if (pf::ioctl(fd, FBIOPUT_VSCREENINFO, &vinfo) != 0) diagnostic("Error setting variable information.");

    uint32_t w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);
    uint32_t pan[8] = {w, h, w, h, 0, 0, static_cast<uint32_t>(dseg.scrdepth), 0};
    memcpy(&dseg.xres, pan, sizeof pan);

    if (pf::ioctl(fd, FBIOGET_FSCREENINFO, &finfo) != 0) diagnostic("Error reading fixed information.");
    map(2 * uint64_t{vinfo.xres} * vinfo.yres * (bits / 8), fd);
    if (dseg.framebuf == nullptr) diagnostic("Failed to mmap.");
    dseg.bytesPerLine = static_cast<int32_t>(finfo.line_length);
    intr40();
    // The mouse is opened again here once it joins.
    if (depth <= 8) {
        rt::loadpalette(fd);
        dseg.attrib = 7;
    }
}

void intr45(int32_t number) {
    const mode *m = svtbl;
    while (m->number != number && m->number != -1) ++m;
    dseg.attrib = 7;
    rt::conout(12);
    if (m->number == 3)
        intr84(dseg.scrwidth0, dseg.scrheight0, dseg.scrdepth0);
    else
        intr84(m->width, m->height, m->depth);
    if (static_cast<uint32_t>(number) < 4) intr88(-1);
}

uint8_t *intr97(void) { return reinterpret_cast<uint8_t *>(&dseg.scrwidth); }

void intr98(void) {
    uint32_t zero = 0;
    pf::ioctl(dseg.fbfd, FBIO_WAITFORVSYNC, &zero);
}

void intr99(int32_t page) {
    dseg.yoff = (static_cast<uint32_t>(page) & 1) * dseg.yres;
    fb_var_screeninfo pan{};
    memcpy(&pan, &dseg.xres, 8 * sizeof(uint32_t));
    pf::ioctl(dseg.fbfd, FBIOPAN_DISPLAY, &pan);
}

void xintr105(int32_t blank) {
    uintptr_t how = blank != 0 ? FB_BLANK_NORMAL : FB_BLANK_UNBLANK;
    pf::ioctl(dseg.fbfd, FBIOBLANK, reinterpret_cast<void *>(how));
}

}  // extern "C"

static_assert(offsetof(fb_var_screeninfo, grayscale) == 28, "the pan record is the head of it");
