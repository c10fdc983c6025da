// The emulated screen. A display driver that cannot change mode (the kernel's
// framebuffer emulation over a modern display driver, on every current Pi
// OS), keeps a single page, or stores pixels in a layout the depths do not
// address (24 bits packed in 3 bytes, blue in the high byte, padded rows)
// still gets every mode: the program draws into two pages of the runtime's
// own memory in the geometry it asked for, exactly as into a driver that
// applied it, and the page it shows is presented on the real screen in the
// mode the driver was found in: converted to its pixel layout (palette
// depths through the runtime's palette), scaled by the largest whole factor
// that fits (or shrunk by the smallest that fits, for a mode larger than the
// screen) and centred on black.
//
// Presents happen at every frame boundary the program marks (vertical-blank
// wait, page show, palette change, mode set), where it waits or reads input
// when a tick has passed, and 60 times a second from an interval timer, so
// that a program that does none of these still shows what it draws. The
// runtime stays single-threaded: the timer's handler skips a tick that comes
// while a present or a mode set is under way. Where the driver has two
// pages, a present fills the one not shown and pans to it, so no frame is
// shown half converted. The real screen is the framebuffer's mapping, or the
// display's own two buffers through the kernel's mode setting (kms.cpp),
// which flips between them on the vertical blank.
#include "graphics/screen/emulate.h"

#include <errno.h>
#include <signal.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/mman.h>

#include "core/core.h"
#include "graphics/draw/depth.h"
#include "graphics/graphics.h"
#include "graphics/screen/kms.h"
#include "graphics/screen/pixels.h"
#include "graphics/screen/screen.h"
#include "platform/platform.h"

namespace {

// The real screen is reached through dseg.fbfd, the descriptor of the last
// mode set, as blanking and the vertical-blank wait are.
struct driverscreen {
    bool known;
    fb_var_screeninfo var;  // as found
    uint32_t line, bytes, pages;
    bool pseudo;  // a palette of its own: indexes are stored as they are
    bool drm;     // the emulation over a modern display driver: its mode is its only one
    bool kms;     // the display itself, through the kernel's mode setting
    bool changed;  // emulation has drawn on it: it is cleared and reset at the end
    uint8_t *map;
    uint32_t maplen;
    uint32_t showing;  // the page the driver shows
};

struct emulatedscreen {
    bool on;
    uint8_t *mem;
    uint32_t memlen;
    // The source rows as last presented into each real page, after the two
    // pages of the program's own: a row that has not changed is not
    // converted again. False where a page's rows must all be converted.
    uint8_t *presented[2];
    bool current[2];
    uint32_t w, h, srcbytes, pagebytes;
    uint32_t scale, shrink, left, top, outw, outh;
    bool asis;  // the source's pixels are the real screen's as they are
};

driverscreen driver;
driverscreen framebuffer;  // the framebuffer's record while the display is the real screen
emulatedscreen emulated;
volatile sig_atomic_t busy;        // a present or a change of the screens is under way
volatile sig_atomic_t tickmissed;  // a tick passed while busy

// While one lives, the timer's ticks are held off (tick presents a missed
// one at the next chance). Nested holds keep it until the outermost ends.
class holdticks {
public:
    holdticks() : outer_(busy == 0) { busy = 1; }
    ~holdticks() {
        if (outer_) busy = 0;
    }
    holdticks(const holdticks &) = delete;
    holdticks &operator=(const holdticks &) = delete;

private:
    bool outer_;
};

rt::rowfn convertrow;  // the converter of this geometry's rows

// Real page `page`'s first byte; null where it is not mapped.
uint8_t *realpage(uint32_t page) {
    if (driver.kms) return rt::kms::buffer(page);
    uint64_t n = uint64_t{driver.var.yres} * driver.line, at = page * n;
    return driver.map != nullptr && at + n <= driver.maplen ? driver.map + at : nullptr;
}

void presentrow(const uint8_t *src, uint8_t *dst) {
    if (emulated.asis && emulated.scale == 1 && emulated.shrink == 1) {
        memcpy(dst, src, size_t{emulated.outw} * driver.bytes);
        return;
    }
    convertrow(src, dst, emulated.outw / emulated.scale, emulated.scale, emulated.shrink);
}

// A real page cleared to black, borders and all.
void blackpage(uint32_t page) {
    if (driver.kms) rt::kms::settle();  // the page may be the one a flip leaves
    if (uint8_t *p = realpage(page)) memset(p, 0, size_t{driver.var.yres} * driver.line);
    if (page < 2) emulated.current[page] = false;
}

// A pan read back, as a mode set is: some drivers (bochs-drm among them)
// take the request and move nothing. Such a display is single-page from
// then on, so presents go to the page it shows.
void pan(uint32_t page) {
    if (driver.kms) {
        rt::kms::show(page);
        driver.showing = page;
        return;
    }
    fb_var_screeninfo v = driver.var;
    v.yoffset = page * driver.var.yres;
    bool panned = pf::ioctl(dseg.fbfd, FBIOPAN_DISPLAY, &v) == 0;
    fb_var_screeninfo back{};
    if (panned && pf::ioctl(dseg.fbfd, FBIOGET_VSCREENINFO, &back) == 0 && back.yoffset != v.yoffset) {
        driver.pages = 1;
        driver.showing = driver.var.yres != 0 && back.yoffset >= driver.var.yres ? 1 : 0;
        emulated.current[0] = emulated.current[1] = false;
        return;
    }
    driver.showing = page;
}

// The timer is one-shot, armed again after each present: a present slower
// than the period (a large screen, a slow board, an emulator) never leaves
// the program without its own time between two. A picture that has not
// changed is looked at less and less often: 60 times a second while it
// changes, 10 after a tenth of a second unchanged, 4 after two more seconds.
// Each look compares the whole page with the one presented, so an idle
// program then costs next to nothing (half a millisecond four times a
// second at 1920 x 1080 x 16), and a write straight into the page still
// shows within a quarter of a second. Any frame the program marks (a wait,
// a flip, a palette change) makes it 60 a second again at once.
constexpr long fastus = 16667, slowus = 100000, idleus = 250000;
constexpr int idleafter = 6, restafter = idleafter + 20;  // ticks without a change
volatile sig_atomic_t idleticks;

long period() { return idleticks >= restafter ? idleus : idleticks >= idleafter ? slowus : fastus; }

void arm(long usec) {
    struct itimerval t = {};
    t.it_value.tv_usec = usec;
    pf::setitimer(ITIMER_REAL, &t);
}

bool presentnow();

// Re-armed only while emulating: a tick still pending as the emulation
// stops must not start the timer again for good.
void tick(int) {
    int saved = errno;
    if (busy) {
        tickmissed = 1;
    } else {
        // While the console shows another terminal, every tick looks for
        // its return, to show the picture again within a frame.
        bool changed = presentnow() || (driver.kms && rt::kms::away());
        idleticks = changed ? 0 : idleticks < restafter ? idleticks + 1 : restafter;
    }
    if (emulated.on) arm(period());
    errno = saved;
}

void timer(bool on) {
    if (on) pf::signal(SIGALRM, tick);
    idleticks = 0;
    arm(on ? fastus : 0);
}

// Before the program waits: the picture is never more than a tick old.
void presentbeforewait() {
    if (tickmissed) rt::present();
}

void unmapdriver() {
    if (driver.map != nullptr) pf::munmap(driver.map, driver.maplen);
    driver.map = nullptr;
    driver.maplen = 0;  // nothing mapped: no length to clear or present into
}

void mapdriver() {
    unmapdriver();
    if (driver.kms) return;  // the display's buffers are mapped as they are made
    uint64_t bytes = uint64_t{driver.line} * driver.var.yres_virtual;
    void *p = bytes == 0 || bytes > UINT32_MAX ? MAP_FAILED
                                               : pf::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, dseg.fbfd, 0);
    if (p != MAP_FAILED) {
        driver.map = static_cast<uint8_t *>(p);
        driver.maplen = static_cast<uint32_t>(bytes);
    }
}

void freeemulated() {
    if (emulated.mem != nullptr && dseg.framebuf == emulated.mem) {
        dseg.framebuf = nullptr;
        dseg.framelen = 0;
    }
    if (emulated.mem != nullptr) pf::munmap(emulated.mem, emulated.memlen);
    emulated.mem = nullptr;
    emulated.memlen = 0;
}

// Where the picture goes on the real screen, and at what size.
void placepicture() {
    uint32_t rw = driver.var.xres, rh = driver.var.yres;
    emulated.scale = emulated.shrink = 1;
    if (emulated.w <= rw && emulated.h <= rh) {
        uint32_t sx = rw / emulated.w, sy = rh / emulated.h;
        emulated.scale = sx < sy ? sx : sy;
    } else {
        while (emulated.w / emulated.shrink > rw || emulated.h / emulated.shrink > rh) ++emulated.shrink;
    }
    emulated.outw = emulated.w / emulated.shrink * emulated.scale;
    emulated.outh = emulated.h / emulated.shrink * emulated.scale;
    emulated.left = (rw - emulated.outw) / 2;
    emulated.top = (rh - emulated.outh) / 2;
    // The source's pixels go as they are where the containers and their
    // meaning agree: palette indexes on a palette screen, 16-bit pixels on a
    // 16-bit one, 0x00RRGGBB words on a screen that stores them so.
    emulated.asis = (emulated.srcbytes == 1 && driver.pseudo) || (emulated.srcbytes == 2 && driver.bytes == 2) ||
              (emulated.srcbytes == 4 && driver.bytes == 4 && rt::isxrgb(driver.var));
    convertrow = rt::rowconverter(emulated.srcbytes, emulated.asis, driver.bytes, rt::isxrgb(driver.var));
}

}  // namespace

namespace rt {

void foundscreen(int fd, const fb_var_screeninfo &var, const fb_fix_screeninfo &fix, bool fixread) {
    stopemulating();
    holdticks hold;
    unmapdriver();
    driver.var = var;
    driver.bytes = (var.bits_per_pixel + 7) / 8;
    driver.line = fixread && fix.line_length != 0 ? fix.line_length : var.xres * driver.bytes;
    // Presents write whole pixels of whole rows: a screen whose rows are
    // shorter than its pixels say, or whose pixels are no whole bytes, gets
    // none (its program still draws, into memory).
    driver.known = fd >= 0 && var.xres != 0 && var.yres != 0 && var.bits_per_pixel % 8 == 0 &&
                 driver.line >= var.xres * driver.bytes;
    driver.pages = var.yres != 0 && var.yres_virtual >= 2 * var.yres ? 2 : 1;
    if (var.yres_virtual < var.yres) driver.var.yres_virtual = var.yres;
    driver.pseudo = fixread ? fix.visual == FB_VISUAL_PSEUDOCOLOR : var.bits_per_pixel == 8;
    size_t id = fixread ? strnlen(fix.id, sizeof fix.id) : 0;
    driver.drm = id >= 5 && memcmp(fix.id + id - 5, "drmfb", 5) == 0;
    driver.showing = var.yres != 0 && var.yoffset >= var.yres ? 1 : 0;
    driver.changed = false;
}

void foundkms() {
    stopemulating();
    holdticks hold;
    unmapdriver();
    const kms::shape &d = kms::display();
    framebuffer = driver;
    driver = driverscreen{};
    driver.kms = driver.drm = driver.known = true;
    driver.var.xres = driver.var.xres_virtual = d.width;
    driver.var.yres = d.height;
    driver.var.yres_virtual = 2 * d.height;
    driver.var.bits_per_pixel = 32;
    driver.var.red = {16, 8, 0};
    driver.var.green = {8, 8, 0};
    driver.var.blue = {0, 8, 0};
    driver.bytes = 4;
    driver.line = d.pitch;
    driver.pages = 2;
}

bool overdisplaydriver() { return driver.drm; }

// With the ticks held: a tick's present would flip and read the card's
// events in the middle of the wait's own.
void waitdisplay() {
    holdticks hold;
    kms::waitframe();
}

void blankdisplay(bool on) {
    holdticks hold;
    kms::blank(on);
}

bool drawsdirectly(const fb_var_screeninfo &var, const fb_fix_screeninfo &fix, bool fixread, uint32_t width,
             uint32_t height, uint32_t bits, uint32_t pages) {
    if (var.xres != width || var.yres != height || var.bits_per_pixel != bits) return false;
    if (var.xres_virtual != width || var.yres_virtual < pages * height) return false;
    if (!fixread) return true;  // nothing more to go by
    if (fix.line_length != 0 && fix.line_length != width * (bits / 8)) return false;
    // The emulation over a modern display driver takes a smaller size as a
    // window onto its own mode and reports it back: only its own mode is real.
    if (driver.drm && (width != driver.var.xres || height != driver.var.yres)) return false;
    if (bits == 32) return isxrgb(var);
    if (bits == 8) return fix.visual == FB_VISUAL_PSEUDOCOLOR;
    return bits == 16;
}

// Any driver that reports another geometry than the one found, a window
// onto its own mode included, gets the found one put back: a driver that
// clips its updates to the window it reported would otherwise show only
// that corner of the picture.
bool awayfromfound(const fb_var_screeninfo &var) {
    return var.xres != driver.var.xres || var.yres != driver.var.yres || var.bits_per_pixel != driver.var.bits_per_pixel ||
           var.yres_virtual != driver.var.yres_virtual;
}

void restorefound(int fd) {
    stopemulating();
    holdticks hold;
    fb_var_screeninfo v = driver.var;
    pf::ioctl(fd, FBIOPUT_VSCREENINFO, &v);
    // The driver's own word on where it is now: a put-back it refused or
    // changed leaves it in another mode, and the presents must follow that
    // one, or they land in the wrong layout.
    fb_var_screeninfo back{};
    fb_fix_screeninfo fix{};
    bool readback = pf::ioctl(fd, FBIOGET_VSCREENINFO, &back) == 0;
    bool fixread = pf::ioctl(fd, FBIOGET_FSCREENINFO, &fix) == 0;
    bool otherline = fixread && fix.line_length != 0 && fix.line_length != driver.line;
    if (readback && (awayfromfound(back) || otherline || back.red.offset != driver.var.red.offset)) {
        foundscreen(fd, back, fix, fixread);
        return;
    }
    driver.showing = driver.var.yres != 0 && driver.var.yoffset >= driver.var.yres ? 1 : 0;
    unmapdriver();  // the driver may have moved its memory
}

// The program's pages made and the picture placed, with the ticks held.
static bool prepareemulated(uint32_t pages) {
    holdticks hold;
    freeemulated();
    emulated.on = false;
    emulated.w = static_cast<uint32_t>(dseg.scrwidth);
    emulated.h = static_cast<uint32_t>(dseg.scrheight);
    emulated.srcbytes = depthnow->plotbytes;
    // The program's pages, then a copy of the page last presented into each
    // real one.
    uint64_t page = uint64_t{emulated.w} * emulated.h * emulated.srcbytes, bytes = page * (pages + 2);
    void *p = page == 0 || bytes > UINT32_MAX
                  ? MAP_FAILED
                  : pf::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    dseg.framebuf = nullptr;
    dseg.framelen = 0;
    if (p == MAP_FAILED) return false;
    emulated.mem = static_cast<uint8_t *>(p);
    emulated.memlen = static_cast<uint32_t>(bytes);
    emulated.pagebytes = static_cast<uint32_t>(page);
    emulated.presented[0] = emulated.mem + page * pages;
    emulated.presented[1] = emulated.presented[0] + page;
    emulated.current[0] = emulated.current[1] = false;
    dseg.framebuf = emulated.mem;
    dseg.framelen = static_cast<uint32_t>(page * pages);
    dseg.bytesPerLine = static_cast<int32_t>(emulated.w * depthnow->fbbits / 8);
    if (driver.known) {
        if (driver.map == nullptr) mapdriver();
        bool mapped = realpage(0) != nullptr;
        placepicture();
        pixeltables(packingof(driver.var), driver.pseudo, emulated.srcbytes == 2 && !emulated.asis, paletteentry);
        for (uint32_t i = 0; i < driver.pages; ++i) blackpage(i);
        if (driver.pseudo) palettechanged(0, 256);
        driver.changed = true;
        emulated.on = mapped && !(driver.pseudo && emulated.srcbytes != 1);
    }
    setbeforewait(presentbeforewait);
    timer(emulated.on);
    return true;
}

bool emulate(uint32_t pages) {
    if (!prepareemulated(pages)) return false;
    present();
    return true;
}

// The presents' pans were the runtime's: the driver goes back to the page
// it showed when found, by a pan, before any request changes its
// information. (The modern driver takes an offset from a mode request into
// what it reports, but its display stays where the last pan put it, and a
// pan to the offset it now reports moves nothing.)
void stopemulating() {
    holdticks hold;
    if (emulated.on) timer(false);
    if (emulated.on && driver.pages > 1 && !driver.kms) {
        uint32_t found = driver.var.yoffset >= driver.var.yres ? 1 : 0;
        if (driver.showing != found) pan(found);
    }
    emulated.on = false;
    freeemulated();
}

bool drawsemulated() { return emulated.mem != nullptr; }

bool showsemulated() { return emulated.on; }

// Whether a row of the page differs from its last presented copy, which it
// then becomes: the change test and the copy in one pass, a piece at a
// time, the pieces before the first that differs being equal already.
static bool refreshed(uint8_t *before, const uint8_t *row, size_t n) {
    constexpr size_t piece = 1024;
    for (size_t at = 0; at < n; at += piece) {
        size_t k = n - at < piece ? n - at : piece;
        if (memcmp(row + at, before + at, k) != 0) {
            memcpy(before + at, row + at, n - at);
            return true;
        }
    }
    return false;
}

// The shown page into the real page the display will show: false when no
// row had changed. `unseen` when the display turned out to ignore pans, so
// that the picture did not show.
static bool presentpage(bool &unseen) {
    uint32_t page = dseg.yoff != 0 && dseg.framelen >= 2 * emulated.pagebytes ? 1 : 0;
    const uint8_t *src = emulated.mem + size_t{page} * emulated.pagebytes;
    uint32_t target = driver.pages > 1 ? 1 - driver.showing : driver.showing;
    if (driver.kms) rt::kms::settle();  // the target is the page a flip leaves
    uint8_t *dst = realpage(target) + size_t{emulated.top} * driver.line + size_t{emulated.left} * driver.bytes;
    size_t srcrow = size_t{emulated.w} * emulated.srcbytes, dstrow = size_t{emulated.outw} * driver.bytes;
    uint8_t *before = emulated.presented[target];
    bool current = emulated.current[target];
    bool changed = false, anychange = false;
    for (uint32_t y = 0; y < emulated.outh; ++y, dst += driver.line) {
        size_t from = size_t{y / emulated.scale * emulated.shrink} * srcrow;
        if (y % emulated.scale == 0) {
            changed = !current || refreshed(before + from, src + from, srcrow);
            if (!current) memcpy(before + from, src + from, srcrow);
        }
        if (!changed) continue;
        anychange = true;
        // The row above, again; the display's buffers are uncached on a Pi
        // and never read: converted again.
        if (y % emulated.scale != 0 && !driver.kms)
            memcpy(dst, dst - driver.line, dstrow);
        else
            presentrow(src + from, dst);
    }
    emulated.current[target] = true;
    unseen = false;
    // The pan goes ahead even when no row changed: the target page holds
    // this picture, the page shown may not (a flip back to a page presented
    // before changes nothing in the target, but it must be shown).
    if (driver.pages > 1) {
        pan(target);
        unseen = driver.pages == 1;
    }
    return anychange;
}

}  // namespace rt

namespace {

// One present, and again where the pan was ignored; true when anything
// changed on the screen.
bool presentnow() {
    if (!emulated.on || busy) return false;
    holdticks hold;
    tickmissed = 0;
    bool unseen = false, changed = rt::presentpage(unseen);
    if (unseen) rt::presentpage(unseen);  // into the one page it shows
    return changed;
}

}  // namespace

namespace rt {

void present() {
    bool wasidle = idleticks >= idleafter;
    idleticks = 0;
    presentnow();
    if (wasidle && emulated.on && !busy) arm(fastus);  // the program is at work again
}

void palettechanged(uint32_t first, uint32_t count) {
    if (emulated.mem == nullptr || !driver.known) return;
    if (driver.pseudo) {
        fb_cmap cmap = {first, count, nullptr, nullptr, nullptr, nullptr};
        uint16_t r[256], g[256], b[256];
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t c = paletteentry(first + i);
            r[i] = static_cast<uint16_t>((c >> 16 & 255) << 8);
            g[i] = static_cast<uint16_t>((c >> 8 & 255) << 8);
            b[i] = static_cast<uint16_t>((c & 255) << 8);
        }
        cmap.red = r, cmap.green = g, cmap.blue = b;
        pf::ioctl(dseg.fbfd, FBIOPUTCMAP, &cmap);
    } else {
        for (uint32_t i = first; i < first + count; ++i) setindexed(i, paletteentry(i));
        if (emulated.srcbytes == 1) emulated.current[0] = emulated.current[1] = false;  // the same indexes, new colours
    }
    present();
}

void givebackscreen() {
    bool drew = driver.changed;
    stopemulating();
    holdticks hold;
    if (driver.kms) {
        kms::giveback();
        driver = framebuffer;  // presents go to the framebuffer again, if there is one
        driver.changed = false;
        return;
    }
    if (drew && driver.map != nullptr) {
        for (uint32_t i = 0; i < driver.pages; ++i) blackpage(i);
        fb_var_screeninfo v = driver.var;  // its mode and the page it showed
        pf::ioctl(dseg.fbfd, FBIOPUT_VSCREENINFO, &v);
    }
    unmapdriver();
    driver.changed = false;
}

// Only system calls on what start-up recorded: a signal's handler can call it.
void rescuescreen() {
    struct itimerval off = {};
    pf::setitimer(ITIMER_REAL, &off);
    emulated.on = false;
    if (driver.kms) kms::rescue();
    if (!driver.known || driver.kms) return;
    fb_var_screeninfo v = driver.var;
    v.yres_virtual = v.yres;
    v.yoffset = 0;
    pf::ioctl(dseg.fbfd, FBIOPAN_DISPLAY, &v);
    putonepage(dseg.fbfd, v);  // as at the end
    pf::ioctl(dseg.fbfd, FBIOBLANK, reinterpret_cast<void *>(uintptr_t{FB_BLANK_UNBLANK}));
}

void resetemulation() {
    stopemulating();
    holdticks hold;
    unmapdriver();
    kms::reset();
    driver = framebuffer = driverscreen{};
    emulated = emulatedscreen{};
    tickmissed = 0;
    setbeforewait(nullptr);
}

}  // namespace rt
