// The framebuffer /dev/fb0, mapped into the process: start-up, video modes
// by number or geometry (two pages each), the clear, panning between pages,
// the vertical-blank wait and blanking.
//
// Every write of the drawing routines stays inside the bytes mapped
// (dseg.framelen): a start-up depth that maps fewer bytes per pixel than
// drawing addresses, or a geometry set by the program, cannot make them
// write past the mapping. When a mapping fails there is nothing to draw
// into: framebuf and framelen are 0 and drawing does nothing. A mode set
// gives back the descriptor and the mapping of the one before it, so any
// number of mode sets holds one of each.
#include <fcntl.h>
#include <linux/fb.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/mman.h>

#include "core/core.h"
#include "depth.h"
#include "devices/devices.h"
#include "graphics.h"
#include "screen.h"
#include "modes.h"
#include "platform/platform.h"

namespace {

fb_var_screeninfo vinfo;
fb_fix_screeninfo finfo;
int screenfd = -1;  // the descriptor this process opened last, -1 for none

void unmap() {
    if (dseg.framebuf != nullptr) pf::munmap(dseg.framebuf, dseg.framelen);
    dseg.framebuf = nullptr;
    dseg.framelen = 0;
}

void map(uint64_t bytes, int fd) {
    unmap();
    void *p = bytes == 0 || bytes > UINT32_MAX
                  ? MAP_FAILED
                  : pf::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) return;
    dseg.framebuf = static_cast<uint8_t *>(p);
    dseg.framelen = static_cast<uint32_t>(bytes);
}

// A new descriptor of the screen in place of the last one.
int reopen() {
    int fd = pf::open("/dev/fb0", O_RDWR);
    if (screenfd >= 0) pf::close(screenfd);
    screenfd = fd;
    return fd;
}

// What a mode set says when the driver refuses part of it.
void diagnostic(const char *said) {
    rt::text(said);
    rt::text("\n");
}

}  // namespace

namespace rt {

void setfbp() {
    // A failed open or read leaves the records as at process start: zero.
    memset(&vinfo, 0, sizeof vinfo);
    memset(&finfo, 0, sizeof finfo);
    dseg.fbfd = reopen();
    pf::ioctl(dseg.fbfd, FBIOGET_VSCREENINFO, &vinfo);
    pf::ioctl(dseg.fbfd, FBIOGET_FSCREENINFO, &finfo);
    dseg.scrwidth = dseg.scrwidth0 = static_cast<int32_t>(vinfo.xres);
    dseg.scrheight = dseg.scrheight0 = dseg.scrheight2 = static_cast<int32_t>(vinfo.yres);
    dseg.scrdepth = dseg.scrdepth0 = static_cast<int32_t>(vinfo.bits_per_pixel);
    choosedepth();
    map(uint64_t{vinfo.xres} * vinfo.yres * (vinfo.bits_per_pixel / 8), dseg.fbfd);
    dseg.bytesPerLine = static_cast<int32_t>(finfo.line_length);
    if (dseg.bytesPerLine == 0) dseg.bytesPerLine = wrapmul(2, dseg.scrwidth);
}

bool geometrychanged() {
    return dseg.scrwidth != dseg.scrwidth0 || dseg.scrheight != dseg.scrheight0 ||
           dseg.scrdepth != dseg.scrdepth0;
}

void setmode(int32_t number) {
    const videomode *m = svtbl;
    while (m->number != number && m->number != -1) ++m;
    dseg.attrib = 7;
    conout(12);
    if (m->number == 3)
        intr84(dseg.scrwidth0, dseg.scrheight0, dseg.scrdepth0);
    else
        intr84(m->width, m->height, m->depth);
    if (static_cast<uint32_t>(number) < 4) cursor(true);
}

void resetscreen() {
    unmap();
    if (screenfd >= 0) pf::close(screenfd);
    screenfd = -1;
    memset(&vinfo, 0, sizeof vinfo);
    memset(&finfo, 0, sizeof finfo);
}

}  // namespace rt

extern "C" {

// Only page 0 is cleared; each row is cut at the end of the mapping.
void intr40(void) {
    dseg.penx = 0;
    dseg.peny = 0;
    if (dseg.framebuf == nullptr) return;
    uint64_t row = uint64_t{static_cast<uint32_t>(dseg.scrwidth)} * rt::depthnow->fbbits / 8;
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
    rt::choosedepth();
    dseg.scrheight = height;
    dseg.scrheight2 = rt::wrapmul(2, height);
    dseg.scrwidth = width;
    int32_t font = height <= 200 ? 8 : height <= 352 ? 14 : 16;
    dseg.fontheight = dseg.fontheight6 = font;
    rt::openo6(0);
    rt::cursor(false);
    dseg.mouseptron = 0;  // the pointer counts as not drawn
    int fd = reopen();
    dseg.fbfd = dseg.palfbfd = fd;

    pf::ioctl(fd, FBIOGET_VSCREENINFO, &vinfo);
    uint32_t bits = rt::depthnow->fbbits;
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
    intr85();  // the mouse again, centred on the new screen
    if (depth <= 8) {
        rt::loadpalette(fd);
        dseg.attrib = 7;
    }
}

void intr45(int32_t number) { rt::setmode(number); }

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
