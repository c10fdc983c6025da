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
// shown half converted. The real screen is the display in use (display.h):
// the framebuffer's mapping, or the display's own two buffers through the
// kernel's mode setting (kms.cpp), which flips between them on the vertical
// blank. This file is the engine over its operations, and the intrinsics'
// frame, page, palette and blanking calls go through it.
#include "graphics/screen/emulate.h"

#include <errno.h>
#include <signal.h>
#include <string.h>
#include <sys/mman.h>

#include "core/core.h"
#include "graphics/draw/depth.h"
#include "graphics/graphics.h"
#include "graphics/screen/display.h"
#include "graphics/screen/fbdev.h"
#include "graphics/screen/kms.h"
#include "graphics/screen/pixels.h"
#include "graphics/screen/screen.h"
#include "platform/platform.h"

namespace {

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

const rt::displayops *shown = &rt::fbdevdisplay;  // the display in use
emulatedscreen emulated;
volatile sig_atomic_t busy;        // a present or a change of the screens is under way
volatile sig_atomic_t tickmissed;  // a tick passed while busy

rt::rowfn convertrow;  // the converter of this geometry's rows

void presentrow(const uint8_t *src, uint8_t *dst) {
    if (emulated.asis && emulated.scale == 1 && emulated.shrink == 1) {
        memcpy(dst, src, size_t{emulated.outw} * shown->shape().bytes);
        return;
    }
    convertrow(src, dst, emulated.outw / emulated.scale, emulated.scale, emulated.shrink);
}

// A real page cleared to black, borders and all.
void blackpage(uint32_t page) {
    const rt::displayshape &s = shown->shape();
    shown->settle();  // the page may be the one a flip leaves
    if (uint8_t *p = shown->page(page)) memset(p, 0, size_t{s.var.yres} * s.line);
    if (page < 2) emulated.current[page] = false;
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
        bool changed = presentnow() || shown->shape().away;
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

// (The state record names the pages until they are gone: the simulated
// platform takes its picture of them as they go.)
void freeemulated() {
    if (emulated.mem != nullptr) pf::munmap(emulated.mem, emulated.memlen);
    if (emulated.mem != nullptr && dseg.framebuf == emulated.mem) {
        dseg.framebuf = nullptr;
        dseg.framelen = 0;
    }
    emulated.mem = nullptr;
    emulated.memlen = 0;
}

// Where the picture goes on the real screen, and at what size.
void placepicture(const rt::displayshape &s) {
    uint32_t rw = s.var.xres, rh = s.var.yres;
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
    emulated.asis = (emulated.srcbytes == 1 && s.pseudo) || (emulated.srcbytes == 2 && s.bytes == 2) ||
                    (emulated.srcbytes == 4 && s.bytes == 4 && rt::isxrgb(s.var));
    convertrow = rt::rowconverter(emulated.srcbytes, emulated.asis, s.bytes, rt::isxrgb(s.var));
}

// The program's pages, then a copy of the page last presented into each
// real one, in the runtime's memory; false when it cannot be had.
bool makepages(uint32_t pages) {
    freeemulated();
    emulated.w = static_cast<uint32_t>(dseg.scrwidth);
    emulated.h = static_cast<uint32_t>(dseg.scrheight);
    emulated.srcbytes = rt::depthnow->plotbytes;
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
    dseg.bytesPerLine = static_cast<int32_t>(emulated.w * rt::depthnow->fbbits / 8);
    return true;
}

// The display made ready for presents of this geometry: true when they can
// be made (a palette screen takes only palette indexes).
bool opendisplay() {
    const rt::displayshape &s = shown->shape();
    if (!s.known) return false;
    bool mapped = shown->openpages();
    placepicture(s);
    rt::pixeltables(rt::packingof(s.var), s.pseudo, emulated.srcbytes == 2 && !emulated.asis, rt::paletteentry);
    for (uint32_t i = 0; i < s.pages; ++i) blackpage(i);
    if (s.pseudo) rt::palettechanged(0, 256);
    return mapped && !(s.pseudo && emulated.srcbytes != 1);
}

// Whether a row of the page differs from its last presented copy, which it
// then becomes: the change test and the copy in one pass, a piece at a
// time, the pieces before the first that differs being equal already.
bool refreshed(uint8_t *before, const uint8_t *row, size_t n) {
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
bool presentpage(bool &unseen) {
    const rt::displayshape &s = shown->shape();
    uint32_t page = dseg.yoff != 0 && dseg.framelen >= 2 * emulated.pagebytes ? 1 : 0;
    const uint8_t *src = emulated.mem + size_t{page} * emulated.pagebytes;
    uint32_t target = s.pages > 1 ? 1 - s.showing : s.showing;
    shown->settle();  // the target is the page a flip leaves
    uint8_t *dst = shown->page(target) + size_t{emulated.top} * s.line + size_t{emulated.left} * s.bytes;
    size_t srcrow = size_t{emulated.w} * emulated.srcbytes, dstrow = size_t{emulated.outw} * s.bytes;
    uint8_t *before = emulated.presented[target];
    bool current = emulated.current[target];
    bool changed = false, anychange = false;
    for (uint32_t y = 0; y < emulated.outh; ++y, dst += s.line) {
        size_t from = size_t{y / emulated.scale * emulated.shrink} * srcrow;
        if (y % emulated.scale == 0) {
            changed = !current || refreshed(before + from, src + from, srcrow);
            if (!current) memcpy(before + from, src + from, srcrow);
        }
        if (!changed) continue;
        anychange = true;
        // The row above, again, where the display's memory may be read;
        // else converted again.
        if (y % emulated.scale != 0 && !s.uncached)
            memcpy(dst, dst - s.line, dstrow);
        else
            presentrow(src + from, dst);
    }
    emulated.current[target] = true;
    unseen = false;
    // The show goes ahead even when no row changed: the target page holds
    // this picture, the page shown may not (a flip back to a page presented
    // before changes nothing in the target, but it must be shown).
    if (s.pages > 1) {
        shown->show(target);
        unseen = s.pages == 1;  // it ignored the pan: all its rows to present again
        if (unseen) emulated.current[0] = emulated.current[1] = false;
    }
    return anychange;
}

// One present, and again where the pan was ignored; true when anything
// changed on the screen.
bool presentnow() {
    if (!emulated.on || busy) return false;
    rt::holdpresents hold;
    tickmissed = 0;
    bool unseen = false, changed = presentpage(unseen);
    if (unseen) presentpage(unseen);  // into the one page it shows
    return changed;
}

}  // namespace

namespace rt {

holdpresents::holdpresents() : outer_(busy == 0) { busy = 1; }

holdpresents::~holdpresents() {
    if (outer_) busy = 0;
}

const displayops &display() { return *shown; }

void usedisplay(const displayops &d) { shown = &d; }

bool emulate(uint32_t pages) {
    {
        holdpresents hold;
        emulated.on = false;
        if (!makepages(pages)) return false;
        emulated.on = opendisplay();
        setbeforewait(presentbeforewait);
        timer(emulated.on);
    }
    present();
    return true;
}

void stopemulating() {
    holdpresents hold;
    if (emulated.on) {
        timer(false);
        shown->endpresents();
    }
    emulated.on = false;
    freeemulated();
}

bool emulating() { return emulated.mem != nullptr; }

bool presenting() { return emulated.on; }

bool placed(placement &p) {
    if (!emulated.on) return false;
    p = {emulated.left, emulated.top, emulated.scale, emulated.shrink};
    return true;
}

void present() {
    bool wasidle = idleticks >= idleafter;
    idleticks = 0;
    presentnow();
    if (wasidle && emulated.on && !busy) arm(fastus);  // the program is at work again
}

// Drawn into directly, the display's own registers; emulated, the colours
// presented follow (a palette screen's registers, or the converters' table).
bool palettechanged(uint32_t first, uint32_t count) {
    if (!emulating()) return shown->palette(first, count);
    const displayshape &s = shown->shape();
    if (!s.known) return true;
    if (s.pseudo) {
        shown->palette(first, count);
    } else {
        for (uint32_t i = first; i < first + count; ++i) setindexed(i, paletteentry(i));
        if (emulated.srcbytes == 1) emulated.current[0] = emulated.current[1] = false;  // the same indexes, new colours
    }
    present();
    return true;
}

void frame() {
    present();
    shown->waitframe();
}

void showpage(uint32_t page) {
    if (emulating())
        present();
    else
        shown->show(page);
}

// A display may show a blank by a page of its own: every row is presented
// again after.
void blank(bool on) {
    holdpresents hold;
    shown->blank(on);
    emulated.current[0] = emulated.current[1] = false;
}

void endscreen() {
    stopemulating();
    shown->giveback();
    shown = &fbdevdisplay;  // whatever was in use, the framebuffer is what the console has
    fbdev::singlepage();
}

// Only system calls on what start-up recorded: a signal's handler can call it.
void rescuescreen() {
    struct itimerval off = {};
    pf::setitimer(ITIMER_REAL, &off);
    emulated.on = false;
    shown->rescue();
}

void resetemulation() {
    stopemulating();
    holdpresents hold;
    kms::reset();
    shown = &fbdevdisplay;
    emulated = emulatedscreen{};
    tickmissed = 0;
    setbeforewait(nullptr);
}

}  // namespace rt
