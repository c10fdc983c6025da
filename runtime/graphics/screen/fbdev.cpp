// The framebuffer device /dev/fb0 as a display (display.h). Its mode at
// start-up is the one it keeps, and gets back at the end, whenever the
// program's own mode is presented on it. A mode set asks the driver for the
// program's mode, two pages high, and reads its answer back: where it shows
// exactly what was asked, in a layout the depth draws directly, the program
// draws into the driver's mapping and pans between its pages; everywhere
// else (a mode the driver cannot set, a single page, packed or swapped
// pixels, padded rows) the driver's found mode is put back and the program's
// picture presented on it.
//
// Every request goes to dseg.fbfd, the descriptor of the last mode set
// (the palette to dseg.palfbfd, none before the first). Each mode set gives
// back the mapping of the one before it, so any number of them holds one.
#include <fcntl.h>
#include <linux/fb.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/mman.h>

#include "core/core.h"
#include "graphics/graphics.h"
#include "graphics/screen/display.h"
#include "graphics/screen/fbdev.h"
#include "graphics/screen/kms.h"
#include "graphics/screen/pixels.h"
#include "graphics/screen/screen.h"
#include "graphics/screen/vsync.h"
#include "platform/platform.h"

namespace {

struct fbstate {
    fb_var_screeninfo vinfo;  // the last request's record, which the frame time is read from
    fb_fix_screeninfo finfo;
    rt::displayshape shape;   // the mode found, which it keeps while presented on
    bool overcard;            // the kernel's emulation over a display driver: its mode is its only one
    bool direct;              // the program draws into its mapping, in the mode it applied
    bool presented;           // presents drew on it: at the end it is cleared and its mode put back
    uint8_t *map;
    uint32_t maplen;
};

fbstate fb;

// dseg.fbfd is the descriptor this process opened last: below 3 it is
// the state record's start (0) or a failed open, never the screen's own,
// as the standard files hold 0 to 2 from start-up on.
void closescreen() {
    if (dseg.fbfd <= 2) return;
    rt::disownfd(dseg.fbfd);
    pf::close(dseg.fbfd);
}

// (The state record names the pages until they are gone: the simulated
// platform takes its picture of them as they go.)
void unmap() {
    if (fb.map == nullptr) return;
    pf::munmap(fb.map, fb.maplen);
    if (dseg.framebuf == fb.map) {
        dseg.framebuf = nullptr;
        dseg.framelen = 0;
    }
    fb.map = nullptr;
    fb.maplen = 0;  // nothing mapped: no length to clear or present into
}

// The screen's first `bytes` bytes, in place of what was mapped before.
bool map(uint64_t bytes) {
    unmap();
    void *p = bytes == 0 || bytes > UINT32_MAX
                  ? MAP_FAILED
                  : pf::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, dseg.fbfd, 0);
    if (p == MAP_FAILED) return false;
    fb.map = static_cast<uint8_t *>(p);
    fb.maplen = static_cast<uint32_t>(bytes);
    return true;
}

// The mode found (or put back and read again), as presents need it.
void record(const fb_var_screeninfo &var, const fb_fix_screeninfo &fix, bool fixread) {
    rt::displayshape &s = fb.shape;
    s = rt::displayshape{};
    s.var = var;
    s.bytes = (var.bits_per_pixel + 7) / 8;
    s.line = fixread && fix.line_length != 0 ? fix.line_length : var.xres * s.bytes;
    // Presents write whole pixels of whole rows: a screen whose rows are
    // shorter than its pixels say, or whose pixels are no whole bytes, gets
    // none (its program still draws, into memory).
    s.known = dseg.fbfd >= 0 && var.xres != 0 && var.yres != 0 && var.bits_per_pixel % 8 == 0 &&
              s.line >= var.xres * s.bytes;
    s.pages = var.yres != 0 && var.yres_virtual >= 2 * var.yres ? 2 : 1;
    if (var.yres_virtual < var.yres) s.var.yres_virtual = var.yres;
    s.pseudo = fixread ? fix.visual == FB_VISUAL_PSEUDOCOLOR : var.bits_per_pixel == 8;
    s.showing = var.yres != 0 && var.yoffset >= var.yres ? 1 : 0;
    size_t id = fixread ? strnlen(fix.id, sizeof fix.id) : 0;
    fb.overcard = id >= 5 && memcmp(fix.id + id - 5, "drmfb", 5) == 0;
    // The emulation's memory is the card's, mapped write-combined (uncached)
    // on a Pi: a read of it costs ten to a hundred times a cached one, so
    // presents onto it only write.
    s.uncached = fb.overcard;
    fb.presented = false;
}

// True when the driver, as read back, shows exactly the geometry asked for,
// with `pages` pages, rows of width x bytes and a pixel layout that the
// depth's rule draws directly; then the program draws into its mapping.
bool drawable(const fb_var_screeninfo &var, const fb_fix_screeninfo &fix, bool fixread, uint32_t width,
              uint32_t height, uint32_t bits, uint32_t pages) {
    if (var.xres != width || var.yres != height || var.bits_per_pixel != bits) return false;
    if (var.xres_virtual != width || var.yres_virtual < pages * height) return false;
    if (!fixread) return true;  // nothing more to go by
    if (fix.line_length != 0 && fix.line_length != width * (bits / 8)) return false;
    // The emulation over a modern display driver takes a smaller size as a
    // window onto its own mode and reports it back: only its own mode is real.
    if (fb.overcard && (width != fb.shape.var.xres || height != fb.shape.var.yres)) return false;
    if (bits == 32) return rt::isxrgb(var);
    if (bits == 8) return fix.visual == FB_VISUAL_PSEUDOCOLOR;
    return bits == 16;
}

// Any driver that reports another geometry than the one found, a window
// onto its own mode included, gets the found one put back: a driver that
// clips its updates to the window it reported would otherwise show only
// that corner of the picture.
bool awayfromfound(const fb_var_screeninfo &var) {
    const fb_var_screeninfo &f = fb.shape.var;
    return var.xres != f.xres || var.yres != f.yres || var.bits_per_pixel != f.bits_per_pixel ||
           var.yres_virtual != f.yres_virtual;
}

void restorefound() {
    fb_var_screeninfo v = fb.shape.var;
    pf::ioctl(dseg.fbfd, FBIOPUT_VSCREENINFO, &v);
    // The driver's own word on where it is now: a put-back it refused or
    // changed leaves it in another mode, and the presents must follow that
    // one, or they land in the wrong layout.
    fb_var_screeninfo back{};
    fb_fix_screeninfo fix{};
    bool readback = pf::ioctl(dseg.fbfd, FBIOGET_VSCREENINFO, &back) == 0;
    bool fixread = pf::ioctl(dseg.fbfd, FBIOGET_FSCREENINFO, &fix) == 0;
    bool otherline = fixread && fix.line_length != 0 && fix.line_length != fb.shape.line;
    if (readback && (awayfromfound(back) || otherline || back.red.offset != fb.shape.var.red.offset)) {
        record(back, fix, fixread);
        return;
    }
    fb.shape.showing = fb.shape.var.yres != 0 && fb.shape.var.yoffset >= fb.shape.var.yres ? 1 : 0;
    unmap();  // the driver may have moved its memory
}

// v put on the driver one page high: the way back to a single page (system
// calls only: the fatal signals' handler calls it too).
void putonepage(int fd, fb_var_screeninfo v) {
    v.yres_virtual = v.yres;
    pf::ioctl(fd, FBIOPUT_VSCREENINFO, &v);
}

// What a driver made of a request for a mode.
struct answer {
    bool put;                // it took the request
    bool fixread;            // its fixed information could be read
    bool readback;           // its variable information could be read back
    fb_var_screeninfo back;  // what it shows now, whatever it answered
};

// Asks the driver for the mode, two pages high, and reads its answer back.
answer askdriver(uint32_t w, uint32_t h, uint32_t bits) {
    answer a{};
    int fd = dseg.fbfd;
    pf::ioctl(fd, FBIOGET_VSCREENINFO, &fb.vinfo);
    fb.vinfo.xres = fb.vinfo.xres_virtual = w;
    fb.vinfo.yres = h;
    fb.vinfo.yres_virtual = 2 * h;
    fb.vinfo.bits_per_pixel = bits;
    a.put = pf::ioctl(fd, FBIOPUT_VSCREENINFO, &fb.vinfo) == 0;
    a.fixread = pf::ioctl(fd, FBIOGET_FSCREENINFO, &fb.finfo) == 0;
    a.readback = pf::ioctl(fd, FBIOGET_VSCREENINFO, &a.back) == 0;
    return a;
}

// The one decision: the program draws into the driver's mapping when the
// driver took the mode and shows exactly it (one that cannot be read back
// is taken at its word), and at the palette depths only when it takes the
// palette too; everywhere else the found mode is kept and presented on.
rt::modeanswer setmode(uint32_t w, uint32_t h, uint32_t bits) {
    answer a = askdriver(w, h, bits);
    fb.direct = a.put && (!a.readback || drawable(a.back, fb.finfo, a.fixread, w, h, bits, 2)) &&
                (dseg.scrdepth > 8 || rt::loadpalette());
    if (fb.direct) {
        rt::fbdev::drawinto(2);
        dseg.bytesPerLine = static_cast<int32_t>(fb.finfo.line_length);
    } else if (a.readback && awayfromfound(a.back)) {
        restorefound();  // the real screen keeps the mode it was found in
    }
    return {fb.direct, !a.put, !a.fixread};
}

const rt::displayshape &shape() { return fb.shape; }

bool openpages() {
    if (fb.map == nullptr) map(uint64_t{fb.shape.line} * fb.shape.var.yres_virtual);
    fb.presented = true;
    return fb.map != nullptr;
}

uint8_t *page(uint32_t i) {
    uint64_t n = uint64_t{fb.shape.var.yres} * fb.shape.line, at = i * n;
    return fb.map != nullptr && at + n <= fb.maplen ? fb.map + at : nullptr;
}

void settle() {}  // a pan takes effect as asked

// Drawn into directly, the program's pan record (which intr99 has just set
// to the page) is the request. Presented on, the pan is read back as a mode
// set is: some drivers (bochs-drm among them) take the request and move
// nothing; such a display is single-page from then on, so presents go to the
// page it shows.
void show(uint32_t i) {
    if (fb.direct) {
        fb_var_screeninfo pan{};
        memcpy(&pan, &dseg.xres, 8 * sizeof(uint32_t));
        pf::ioctl(dseg.fbfd, FBIOPAN_DISPLAY, &pan);
        return;
    }
    fb_var_screeninfo v = fb.shape.var;
    v.yoffset = i * fb.shape.var.yres;
    bool panned = pf::ioctl(dseg.fbfd, FBIOPAN_DISPLAY, &v) == 0;
    fb_var_screeninfo back{};
    if (panned && pf::ioctl(dseg.fbfd, FBIOGET_VSCREENINFO, &back) == 0 && back.yoffset != v.yoffset) {
        fb.shape.pages = 1;
        fb.shape.showing = fb.shape.var.yres != 0 && back.yoffset >= fb.shape.var.yres ? 1 : 0;
        return;
    }
    fb.shape.showing = i;
}

// The presents' pans were the runtime's: the driver goes back to the page
// it showed when found, by a pan, before any request changes its
// information. (The modern driver takes an offset from a mode request into
// what it reports, but its display stays where the last pan put it, and a
// pan to the offset it now reports moves nothing.)
void endpresents() {
    uint32_t found = fb.shape.var.yoffset >= fb.shape.var.yres ? 1 : 0;
    if (fb.shape.pages > 1 && fb.shape.showing != found) show(found);
}

// Over a card, its own vertical blank first: the framebuffer's request
// does not reach the driver from a 32-bit program on a 64-bit kernel.
void waitframe() {
    if (fb.overcard && rt::kms::waitblank()) return;
    rt::waitframe(dseg.fbfd, fb.vinfo);
}

void blank(bool on) {
    uintptr_t how = on ? FB_BLANK_NORMAL : FB_BLANK_UNBLANK;
    pf::ioctl(dseg.fbfd, FBIOBLANK, reinterpret_cast<void *>(how));
}

// Each component sent as the palette copy's byte times 256.
bool palette(uint32_t first, uint32_t count) {
    uint16_t r[256], g[256], b[256];
    for (uint32_t i = 0; i < count && i < 256; ++i) {
        uint32_t c = rt::paletteentry(first + i);
        r[i] = static_cast<uint16_t>((c >> 16 & 255) << 8);
        g[i] = static_cast<uint16_t>((c >> 8 & 255) << 8);
        b[i] = static_cast<uint16_t>((c & 255) << 8);
    }
    fb_cmap cmap = {first, count, r, g, b, nullptr};
    return pf::ioctl(dseg.palfbfd, FBIOPUTCMAP, &cmap) == 0;
}

// Where presents drew on it: its pages black and its mode (and the page it
// showed) put back.
void giveback() {
    if (fb.presented && fb.map != nullptr) {
        for (uint32_t i = 0; i < fb.shape.pages; ++i)
            if (uint8_t *p = page(i)) memset(p, 0, size_t{fb.shape.var.yres} * fb.shape.line);
        fb_var_screeninfo v = fb.shape.var;
        pf::ioctl(dseg.fbfd, FBIOPUT_VSCREENINFO, &v);
    }
    unmap();
    fb.presented = fb.direct = false;
}

// The mode found at start, one page, shown from its top, unblanked.
void rescue() {
    if (!fb.shape.known) return;
    fb_var_screeninfo v = fb.shape.var;
    v.yres_virtual = v.yres;
    v.yoffset = 0;
    pf::ioctl(dseg.fbfd, FBIOPAN_DISPLAY, &v);
    putonepage(dseg.fbfd, v);
    pf::ioctl(dseg.fbfd, FBIOBLANK, reinterpret_cast<void *>(uintptr_t{FB_BLANK_UNBLANK}));
}

}  // namespace

namespace rt {

// The functions above by the names of their operations (the file's own:
// the namespace's have the same names).
const displayops fbdevdisplay = {
    .name = "fbdev",
    .setmode = ::setmode,
    .shape = ::shape,
    .openpages = ::openpages,
    .page = ::page,
    .settle = ::settle,
    .show = ::show,
    .endpresents = ::endpresents,
    .waitframe = ::waitframe,
    .blank = ::blank,
    .palette = ::palette,
    .giveback = ::giveback,
    .rescue = ::rescue,
};

}  // namespace rt

namespace rt::fbdev {

int reopen() {
    int fd = uninterrupted([] { return pf::open("/dev/fb0", O_RDWR); });
    closescreen();
    dseg.fbfd = fd;
    ownfd(fd);
    return fd;
}

bool start() {
    // A failed open or read leaves the records as at process start: zero.
    unmap();
    fb = fbstate{};
    if (reopen() < 0) return false;
    pf::ioctl(dseg.fbfd, FBIOGET_VSCREENINFO, &fb.vinfo);
    bool fixread = pf::ioctl(dseg.fbfd, FBIOGET_FSCREENINFO, &fb.finfo) == 0;
    record(fb.vinfo, fb.finfo, fixread);
    uint32_t bits = fb.vinfo.bits_per_pixel;
    fb.direct = (bits == 8 || bits == 16 || bits == 32) &&
                drawable(fb.vinfo, fb.finfo, fixread, fb.vinfo.xres, fb.vinfo.yres, bits, 1);
    return true;
}

const fb_var_screeninfo &found() { return fb.vinfo; }

// The found screen drawn into directly; a screen that reports no size too,
// with nothing mapped.
bool drawnasfound() { return fb.direct || fb.vinfo.xres == 0; }

void drawinto(uint32_t pages) {
    const fb_var_screeninfo &v = fb.vinfo;
    fb.direct = true;
    if (!map(uint64_t{pages} * v.xres * v.yres * (v.bits_per_pixel / 8))) return;
    dseg.framebuf = fb.map;
    dseg.framelen = fb.maplen;
}

uint32_t linelength() { return fb.finfo.line_length; }

bool overcard() { return fb.overcard; }

void release() { unmap(); }

void singlepage() {
    int fd = uninterrupted([] { return pf::open("/dev/fb0", O_RDWR); });
    fb_var_screeninfo v{};
    pf::ioctl(fd, FBIOGET_VSCREENINFO, &v);
    putonepage(fd, v);
    if (fd >= 0) pf::close(fd);
}

void reset() {
    unmap();
    closescreen();
    dseg.fbfd = 0;  // closed: a later open must not close its own descriptor as this one
    fb = fbstate{};
}

}  // namespace rt::fbdev
