// The framebuffer /dev/fb0, mapped into the process: start-up, video modes
// by number or geometry (two pages each), the clear, panning between pages,
// the vertical-blank wait and blanking.
//
// After every request the driver's answer is read back. Where it shows
// exactly what was asked, in a layout the depth draws directly, the program
// draws into the driver's mapping; everywhere else (a mode the driver cannot
// set, a single page, packed or swapped pixels, padded rows) it draws into an
// emulated screen that is presented on the real one (emulate.cpp).
//
// Every write of the drawing routines stays inside the bytes mapped
// (dseg.framelen). When a mapping fails there is nothing to draw into:
// framebuf and framelen are 0 and drawing does nothing. A mode set gives
// back the descriptor and the mapping of the one before it, so any number
// of mode sets holds one of each.
//
// Where /dev/fb0 is missing, or is only the kernel's emulation over a display
// driver (one fixed mode, no flips, no vertical blank), the screen is the
// display itself through the kernel's mode setting (kms.cpp): from start-up
// where there is no /dev/fb0, and from the first mode set where the emulation
// shows the console until then. Every mode is emulated on it.
#include <fcntl.h>
#include <linux/fb.h>
#include <string.h>
#include <sys/auxv.h>
#include <sys/ioctl.h>
#include <sys/mman.h>

#include "core/core.h"
#include "devices/devices.h"
#include "graphics/draw/blend.h"
#include "graphics/draw/clip.h"
#include "graphics/draw/depth.h"
#include "graphics/screen/emulate.h"
#include "graphics/screen/kms.h"
#include "graphics/graphics.h"
#include "graphics/screen/screen.h"
#include "graphics/screen/vsync.h"
#include "graphics/screen/modes.h"
#include "platform/platform.h"

namespace {

fb_var_screeninfo vinfo;
fb_fix_screeninfo finfo;

void unmap() {
    if (dseg.framebuf != nullptr && !rt::drawsemulated()) pf::munmap(dseg.framebuf, dseg.framelen);
    dseg.framebuf = nullptr;
    dseg.framelen = 0;
}

void map(uint64_t bytes, int fd) {
    unmap();
    rt::stopemulating();
    void *p = bytes == 0 || bytes > UINT32_MAX
                  ? MAP_FAILED
                  : pf::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) return;
    dseg.framebuf = static_cast<uint8_t *>(p);
    dseg.framelen = static_cast<uint32_t>(bytes);
}

// dseg.fbfd is the descriptor this process opened last: below 3 it is
// the state record's start (0) or a failed open, never the screen's own,
// as the standard files hold 0 to 2 from start-up on.
void closescreen() {
    if (dseg.fbfd > 2) pf::close(dseg.fbfd);
}

// A new descriptor of the screen in place of the last one.
int reopen() {
    int fd = rt::uninterrupted([] { return pf::open("/dev/fb0", O_RDWR); });
    closescreen();
    dseg.fbfd = fd;
    return fd;
}

// What a mode set says when the driver refuses part of it.
void diagnostic(const char *said) {
    rt::text(said);
    rt::text("\n");
}

// The mode in the state record, and what follows it in the rooms that draw:
// the depth's rules, the font and the text window, the console's cursor
// hidden, the pointer not drawn.
void takegeometry(int32_t width, int32_t height, int32_t depth) {
    // A depth is a whole number of bytes, 0 to 56 (the bits below 8 and above
    // 56 of the number asked for are dropped), and draws as 32 above 32.
    depth &= 0x38;
    if (depth > 32) depth = 32;
    dseg.scrdepth = depth;
    rt::choosedepth();
    dseg.scrheight = height;
    dseg.scrheight2 = rt::wrapmul(2, height);
    dseg.scrwidth = width;
    dseg.fontheight = dseg.fontheight6 = rt::fontheightfor(height);
    rt::openo6(0);
    rt::cursor(false);
    dseg.mouseptron = 0;  // the pointer counts as not drawn
}

// What a driver made of a request for a mode.
struct answer {
    bool put;                // it took the request
    bool fixread;            // its fixed information could be read
    bool readback;           // its variable information could be read back
    fb_var_screeninfo back;  // what it shows now, whatever it answered
};

// Asks the driver for the mode, two pages high, and reads its answer back.
answer askdriver(int fd, uint32_t w, uint32_t h, uint32_t bits) {
    answer a{};
    pf::ioctl(fd, FBIOGET_VSCREENINFO, &vinfo);
    vinfo.xres = vinfo.xres_virtual = w;
    vinfo.yres = h;
    vinfo.yres_virtual = 2 * h;
    vinfo.bits_per_pixel = bits;
    a.put = pf::ioctl(fd, FBIOPUT_VSCREENINFO, &vinfo) == 0;
    a.fixread = pf::ioctl(fd, FBIOGET_FSCREENINFO, &finfo) == 0;
    a.readback = pf::ioctl(fd, FBIOGET_VSCREENINFO, &a.back) == 0;
    return a;
}

// The one decision: the program draws into the driver's mapping when the
// driver took the mode and shows exactly it (one that cannot be read back
// is taken at its word), and at the palette depths only when it takes the
// palette too; everywhere else it draws on an emulated screen.
bool showsdirectly(const answer &a, int fd, uint32_t w, uint32_t h, uint32_t bits) {
    if (!a.put || (a.readback && !rt::drawsdirectly(a.back, finfo, a.fixread, w, h, bits, 2))) return false;
    return dseg.scrdepth > 8 || rt::loadpalette(fd);
}

// The screen made ready as decided: mapped or emulated, cleared, the mouse
// opened on it, the palette loaded, the picture presented. The driver's
// refusals are worth a word only when the mode is not shown at all: a mode
// the emulated screen shows has been set, as asked.
void finish(const answer &a, int fd, bool direct) {
    bool mapped;
    if (direct) {
        map(2 * uint64_t{vinfo.xres} * vinfo.yres * (vinfo.bits_per_pixel / 8), fd);
        mapped = dseg.framebuf != nullptr;
        dseg.bytesPerLine = static_cast<int32_t>(finfo.line_length);
    } else {
        unmap();
        // The real screen keeps the mode it was found in.
        if (a.readback && rt::awayfromfound(a.back)) rt::restorefound(fd);
        mapped = rt::emulate(2);
    }
    if (!(direct ? mapped : rt::showsemulated())) {
        if (!a.put) diagnostic("Error setting variable information.");
        if (!a.fixread) diagnostic("Error reading fixed information.");
        if (!mapped) diagnostic("Failed to mmap.");
    }
    intr40();
    rt::openmouse();  // the mouse again, centred on the new screen
    if (dseg.scrdepth <= 8) {
        if (!direct) rt::loadpalette(fd);  // into the emulated screen's colours
        // The default palette's entry 7 (light grey) on 0: the text colour of
        // the palette depths, whatever openo6 chose.
        dseg.attrib = 7;
    }
    rt::present();
}

// The display taken through the kernel's mode setting, where the
// framebuffer is missing or only an emulation over its driver; false where
// it cannot be had (the framebuffer, if any, serves as before).
bool bydisplay(int fd) {
    if (rt::kms::taken()) return true;
    if ((fd >= 0 && !rt::overdisplaydriver()) || !rt::kms::take()) return false;
    rt::foundkms();
    return true;
}

// Start-up on a display without a framebuffer: its mode at 32 bits, drawn
// into the runtime's memory and presented.
void startondisplay() {
    const rt::kms::shape &d = rt::kms::display();
    dseg.scrwidth = dseg.scrwidth0 = static_cast<int32_t>(d.width);
    dseg.scrheight = dseg.scrheight0 = dseg.scrheight2 = static_cast<int32_t>(d.height);
    dseg.scrdepth = dseg.scrdepth0 = 32;
    rt::choosedepth();
    rt::emulate(1);
}

}  // namespace

namespace rt {

void setfbp() {
    choosespans(getauxval(AT_HWCAP));  // the board's own span blends, once
    // A failed open or read leaves the records as at process start: zero.
    memset(&vinfo, 0, sizeof vinfo);
    memset(&finfo, 0, sizeof finfo);
    reopen();
    if (dseg.fbfd < 0 && bydisplay(dseg.fbfd)) {
        startondisplay();
        return;
    }
    pf::ioctl(dseg.fbfd, FBIOGET_VSCREENINFO, &vinfo);
    bool fixread = pf::ioctl(dseg.fbfd, FBIOGET_FSCREENINFO, &finfo) == 0;
    foundscreen(dseg.fbfd, vinfo, finfo, fixread);
    dseg.scrwidth = dseg.scrwidth0 = static_cast<int32_t>(vinfo.xres);
    dseg.scrheight = dseg.scrheight0 = dseg.scrheight2 = static_cast<int32_t>(vinfo.yres);
    dseg.scrdepth = dseg.scrdepth0 = static_cast<int32_t>(vinfo.bits_per_pixel);
    choosedepth();
    uint32_t bits = vinfo.bits_per_pixel;
    bool direct = bits == 8 || bits == 16 || bits == 32;
    if (direct && !drawsdirectly(vinfo, finfo, fixread, vinfo.xres, vinfo.yres, bits, 1)) direct = false;
    if (direct || vinfo.xres == 0) {
        map(uint64_t{vinfo.xres} * vinfo.yres * (bits / 8), dseg.fbfd);
        dseg.bytesPerLine = static_cast<int32_t>(finfo.line_length);
        // A driver that gives no line length is taken to have the layout the
        // state record starts with (16 bits a pixel, no padding: 2560 for
        // 1280 columns) whatever depth it reports; only the clear and
        // programs that walk rows by bytesPerLine read it.
        if (dseg.bytesPerLine == 0) dseg.bytesPerLine = wrapmul(2, dseg.scrwidth);
    } else {
        unmap();
        emulate(1);  // the screen as found, in a layout the depths do not draw
    }
}

bool geometrychanged() {
    return dseg.scrwidth != dseg.scrwidth0 || dseg.scrheight != dseg.scrheight0 ||
           dseg.scrdepth != dseg.scrdepth0;
}

void setmode(int32_t number) {
    const videomode *m = svtbl;
    while (m->number != number && m->number != -1) ++m;
    dseg.attrib = 7;  // as a mode set of the PC's BIOS leaves it: light grey, the text colour
    conout(12);
    if (m->number == 3)
        intr84(dseg.scrwidth0, dseg.scrheight0, dseg.scrdepth0);
    else
        intr84(m->width, m->height, m->depth);
    // Modes 0 to 3 are the PC's text modes: on them the console's cursor shows.
    if (static_cast<uint32_t>(number) < 4) cursor(true);
}

void putonepage(int fd, fb_var_screeninfo v) {
    v.yres_virtual = v.yres;
    pf::ioctl(fd, FBIOPUT_VSCREENINFO, &v);
}

void singlepage() {
    int fd = uninterrupted([] { return pf::open("/dev/fb0", O_RDWR); });
    fb_var_screeninfo v{};
    pf::ioctl(fd, FBIOGET_VSCREENINFO, &v);
    putonepage(fd, v);
    if (fd >= 0) pf::close(fd);
}

void resetscreen() {
    unmap();
    closescreen();
    dseg.fbfd = 0;  // closed: a later open must not close its own descriptor as this one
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
    for (uint32_t r = 0; r < static_cast<uint32_t>(dseg.scrheight); ++r) {
        uint64_t n = rt::mappedbytes(at, row);
        if (n == 0) break;
        memset(dseg.framebuf + at, 0, n);
        at += static_cast<uint32_t>(dseg.bytesPerLine);
        if (dseg.bytesPerLine <= 0) break;
    }
}

void intr84(int32_t width, int32_t height, int32_t depth) {
    unmap();
    rt::stopemulating();  // no present while the screen changes under it
    takegeometry(width, height, depth);
    int fd = reopen();
    dseg.palfbfd = fd;
    uint32_t w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height), bits = rt::depthnow->fbbits;
    uint32_t pan[8] = {w, h, w, h, 0, 0, static_cast<uint32_t>(dseg.scrdepth), 0};
    // The start-up geometry is the text screen's: where the framebuffer's
    // emulation showed the console, the console gets the display back, and
    // the program draws on the emulation as at start-up.
    bool textscreen = fd >= 0 && !rt::geometrychanged() && (!rt::kms::taken() || rt::kms::console());
    if (textscreen && rt::kms::taken()) rt::givebackscreen();
    if (!textscreen && bydisplay(fd)) {
        memcpy(&dseg.xres, pan, sizeof pan);
        finish(answer{true, true, false, {}}, fd, false);  // emulated, as the display keeps its mode
        return;
    }
    answer a = askdriver(fd, w, h, bits);
    bool direct = showsdirectly(a, fd, w, h, bits);
    memcpy(&dseg.xres, pan, sizeof pan);
    finish(a, fd, direct);
}

void intr45(int32_t number) { rt::setmode(number); }

uint8_t *intr97(void) { return reinterpret_cast<uint8_t *>(&dseg.scrwidth); }

// A frame is done: an emulated screen presents it.
void intr98(void) {
    rt::present();
    if (rt::kms::taken())
        rt::waitdisplay();
    else
        rt::waitframe(dseg.fbfd, vinfo);
}

void intr99(int32_t page) {
    dseg.yoff = (static_cast<uint32_t>(page) & 1) * dseg.yres;
    if (rt::drawsemulated()) {
        rt::present();
        return;
    }
    fb_var_screeninfo pan{};
    memcpy(&pan, &dseg.xres, 8 * sizeof(uint32_t));
    pf::ioctl(dseg.fbfd, FBIOPAN_DISPLAY, &pan);
}

void xintr105(int32_t blank) {
    if (rt::kms::taken()) {
        rt::blankdisplay(blank != 0);
        return;
    }
    uintptr_t how = blank != 0 ? FB_BLANK_NORMAL : FB_BLANK_UNBLANK;
    pf::ioctl(dseg.fbfd, FBIOBLANK, reinterpret_cast<void *>(how));
}

}  // extern "C"

static_assert(offsetof(fb_var_screeninfo, grayscale) == 28, "the pan record is the head of it");
