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
// shown half converted.
#include "graphics/screen/emulate.h"

#include <errno.h>
#include <signal.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/mman.h>

#include "core/core.h"
#include "graphics/draw/depth.h"
#include "platform/platform.h"
#include "graphics/screen/screen.h"

namespace {

// The real screen is reached through dseg.fbfd, the descriptor of the last
// mode set, as blanking and the vertical-blank wait are.
struct realscreen {
    bool known;
    fb_var_screeninfo var;  // as found
    uint32_t line, bytes, pages;
    bool pseudo;  // a palette of its own: indexes are stored as they are
    bool drm;     // the emulation over a modern display driver: its mode is its only one
    bool changed;  // emulation has drawn on it: it is cleared and reset at the end
    uint8_t *map;
    uint32_t maplen;
    uint32_t shown;  // the page the driver shows
};

struct emulation {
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
    bool raw;  // the source's pixels are the real screen's as they are
};

realscreen real;
emulation emu;
volatile sig_atomic_t busy;  // a present or a change of the screens is under way
volatile sig_atomic_t due;   // a tick passed while busy

// Real pixels of the 256 palette indexes, and of the 65536 halfwords, in
// the real screen's layout.
uint32_t indexed[256];
uint32_t halfwords[65536];

// How 0x00RRGGBB becomes a real pixel: each component's top bits, as many
// as its bitfield has, at its offset.
struct packing {
    uint32_t cut[3], at[3];
};
packing layout;

packing packingof(const fb_var_screeninfo &v) {
    packing p{};
    const fb_bitfield *f[3] = {&v.red, &v.green, &v.blue};
    for (int i = 0; i < 3; ++i) {
        uint32_t length = f[i]->length > 8 ? 8 : f[i]->length;
        p.cut[i] = length == 0 ? 32 : 8 - length;  // 32: the component is not stored
        p.at[i] = f[i]->offset;
    }
    return p;
}

uint32_t pack(uint32_t rgb, const packing &p) {
    uint32_t v = 0;
    for (int i = 0; i < 3; ++i) {
        uint32_t c = (rgb >> (16 - 8 * i)) & 0xFF;
        if (p.cut[i] < 32) v |= (c >> p.cut[i]) << p.at[i];
    }
    return v;
}

uint32_t pack(uint32_t rgb) { return pack(rgb, layout); }

// A 16-bit pixel as red 5, green 6, blue 5 bits, widened by repeating the
// top bits: the layout of the Pi's 16-bit modes.
uint32_t rgb565(uint32_t v) {
    uint32_t r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
    return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}

bool standard(const fb_var_screeninfo &v) {
    return v.red.offset == 16 && v.red.length == 8 && v.green.offset == 8 && v.green.length == 8 &&
           v.blue.offset == 0 && v.blue.length == 8;
}

void tables() {
    for (uint32_t i = 0; i < 256; ++i) indexed[i] = real.pseudo ? i : pack(rt::paletteentry(i));
    if (emu.srcbytes == 2 && !emu.raw)
        for (uint32_t i = 0; i < 65536; ++i) halfwords[i] = pack(rgb565(i));
}

// One source row into one row of the real screen: n source pixels, taking
// every step-th and writing each scale times, in pixels of D bytes. One
// routine per pair of sizes, chosen once for the geometry.
template <int D>
void put(uint8_t *p, uint32_t v) {
    memcpy(p, &v, D);  // the low bytes, on a little-endian machine
}

enum class source { index, half, halfraw, word, wordraw };

template <source K>
uint32_t pixelat(const uint8_t *p, const uint32_t *table, const packing &pk) {
    if constexpr (K == source::index) {
        return table[*p];
    } else if constexpr (K == source::half || K == source::halfraw) {
        uint16_t h;
        memcpy(&h, p, 2);
        return K == source::half ? table[h] : h;
    } else {
        uint32_t w;
        memcpy(&w, p, 4);
        return K == source::word ? pack(w, pk) : w;
    }
}

constexpr uint32_t sourcebytes(source k) {
    return k == source::index ? 1 : k == source::half || k == source::halfraw ? 2 : 4;
}

template <source K, int D>
void convertrow(const uint8_t *src, uint8_t *dst, uint32_t n, uint32_t scale, uint32_t step) {
    const uint32_t *table = K == source::index ? indexed : halfwords;
    const packing pk = layout;  // a copy: the stores below cannot change it
    const uint32_t advance = step * sourcebytes(K);
    if (scale == 1) {
        for (uint32_t i = 0; i < n; ++i, src += advance, dst += D) put<D>(dst, pixelat<K>(src, table, pk));
        return;
    }
    for (uint32_t i = 0; i < n; ++i, src += advance) {
        uint32_t v = pixelat<K>(src, table, pk);
        for (uint32_t k = 0; k < scale; ++k, dst += D) put<D>(dst, v);
    }
}

using rowfn = void (*)(const uint8_t *src, uint8_t *dst, uint32_t n, uint32_t scale, uint32_t step);

// The common case of a 16-bit page on a 0x00RRGGBB screen is widened by
// rgb565 itself, without the halfword table that other screens need.
//
// Where the machine has vector registers, eight pixels at a time in 16-bit
// lanes, with the same values: (r << 3 | r >> 2) is r * 33 >> 2 for 5 bits,
// and (g << 2 | g >> 4) is g * 65 >> 4 for 6, one multiply each; green and
// blue then share a lane, and the lanes of red go between them to make the
// words. (Without them, as on the Pi's hard-float ABI without NEON, the
// compiler would take the lanes apart one by one: slower than the plain
// loop.)
#if defined(__SSE2__) || defined(__ARM_NEON)
#define PIRT_WIDEN8 1
typedef uint16_t lanes16 __attribute__((vector_size(16), aligned(1)));

inline void widen8(const uint8_t *src, uint8_t *dst) {
    lanes16 v;
    memcpy(&v, src, 16);
    lanes16 r = (v >> 11) * 33 >> 2, g = ((v >> 5) & 63) * 65 >> 4, b = (v & 31) * 33 >> 2;
    lanes16 gb = g << 8 | b;
    lanes16 lo = __builtin_shufflevector(gb, r, 0, 8, 1, 9, 2, 10, 3, 11);
    lanes16 hi = __builtin_shufflevector(gb, r, 4, 12, 5, 13, 6, 14, 7, 15);
    memcpy(dst, &lo, 16);
    memcpy(dst + 16, &hi, 16);
}
#endif

void widenrow(const uint8_t *src, uint8_t *dst, uint32_t n, uint32_t scale, uint32_t step) {
    if (scale != 1 || step != 1) return convertrow<source::half, 4>(src, dst, n, scale, step);
    uint32_t i = 0;
#ifdef PIRT_WIDEN8
    for (; i + 8 <= n; i += 8) widen8(src + 2 * i, dst + 4 * i);
#endif
    for (; i < n; ++i) {
        uint16_t v;
        memcpy(&v, src + 2 * i, 2);
        uint32_t w = rgb565(v);
        memcpy(dst + 4 * i, &w, 4);
    }
}

template <source K>
rowfn bydestination(uint32_t bytes) {
    switch (bytes) {
    case 1: return convertrow<K, 1>;
    case 2: return convertrow<K, 2>;
    case 3: return convertrow<K, 3>;
    default: return convertrow<K, 4>;
    }
}

rowfn converter() {
    if (emu.srcbytes == 1) return bydestination<source::index>(real.bytes);
    if (emu.srcbytes == 2 && !emu.raw && real.bytes == 4 && standard(real.var)) return widenrow;
    if (emu.srcbytes == 2) return emu.raw ? bydestination<source::halfraw>(real.bytes) : bydestination<source::half>(real.bytes);
    return emu.raw ? bydestination<source::wordraw>(real.bytes) : bydestination<source::word>(real.bytes);
}

rowfn convert;

void row(const uint8_t *src, uint8_t *dst) {
    if (emu.raw && emu.scale == 1 && emu.shrink == 1) {
        memcpy(dst, src, size_t{emu.outw} * real.bytes);
        return;
    }
    convert(src, dst, emu.outw / emu.scale, emu.scale, emu.shrink);
}

// A real page cleared to black, borders and all.
void blackpage(uint32_t page) {
    uint64_t at = uint64_t{page} * real.var.yres * real.line, n = uint64_t{real.var.yres} * real.line;
    if (at + n <= real.maplen) memset(real.map + at, 0, n);
    if (page < 2) emu.current[page] = false;
}

void pan(uint32_t page) {
    fb_var_screeninfo v = real.var;
    v.yoffset = page * real.var.yres;
    pf::ioctl(dseg.fbfd, FBIOPAN_DISPLAY, &v);
    real.shown = page;
}

// The timer is one-shot, armed again after each present: a present slower
// than the period (a large screen, a slow board, an emulator) never leaves
// the program without its own time between two.
void arm(bool on) {
    struct itimerval t = {};
    if (on) t.it_value.tv_usec = 16667;
    pf::setitimer(ITIMER_REAL, &t);
}

void tick(int) {
    int saved = errno;
    if (busy)
        due = 1;
    else
        rt::present();
    arm(true);
    errno = saved;
}

void timer(bool on) {
    if (on) pf::signal(SIGALRM, tick);
    arm(on);
}

// Before the program waits: the picture is never more than a tick old.
void whenwaiting() {
    if (due) rt::present();
}

void mapreal() {
    if (real.map != nullptr) pf::munmap(real.map, real.maplen);
    real.map = nullptr;
    uint64_t bytes = uint64_t{real.line} * real.var.yres_virtual;
    void *p = bytes == 0 || bytes > UINT32_MAX ? MAP_FAILED
                                               : pf::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, dseg.fbfd, 0);
    if (p != MAP_FAILED) {
        real.map = static_cast<uint8_t *>(p);
        real.maplen = static_cast<uint32_t>(bytes);
    }
}

void freeemulated() {
    if (emu.mem != nullptr && dseg.framebuf == emu.mem) {
        dseg.framebuf = nullptr;
        dseg.framelen = 0;
    }
    if (emu.mem != nullptr) pf::munmap(emu.mem, emu.memlen);
    emu.mem = nullptr;
    emu.memlen = 0;
}

// Where the picture goes on the real screen, and at what size.
void place() {
    uint32_t rw = real.var.xres, rh = real.var.yres;
    emu.scale = emu.shrink = 1;
    if (emu.w <= rw && emu.h <= rh) {
        uint32_t sx = rw / emu.w, sy = rh / emu.h;
        emu.scale = sx < sy ? sx : sy;
    } else {
        while (emu.w / emu.shrink > rw || emu.h / emu.shrink > rh) ++emu.shrink;
    }
    emu.outw = emu.w / emu.shrink * emu.scale;
    emu.outh = emu.h / emu.shrink * emu.scale;
    emu.left = (rw - emu.outw) / 2;
    emu.top = (rh - emu.outh) / 2;
    // The source's pixels go as they are where the containers and their
    // meaning agree: palette indexes on a palette screen, 16-bit pixels on a
    // 16-bit one, 0x00RRGGBB words on a screen that stores them so.
    emu.raw = (emu.srcbytes == 1 && real.pseudo) || (emu.srcbytes == 2 && real.bytes == 2) ||
              (emu.srcbytes == 4 && real.bytes == 4 && standard(real.var));
    layout = packingof(real.var);
    convert = converter();
}

}  // namespace

namespace rt {

void foundscreen(int fd, const fb_var_screeninfo &var, const fb_fix_screeninfo &fix, bool fixread) {
    stopemulating();
    busy = 1;
    if (real.map != nullptr) pf::munmap(real.map, real.maplen);
    real.var = var;
    real.bytes = (var.bits_per_pixel + 7) / 8;
    real.line = fixread && fix.line_length != 0 ? fix.line_length : var.xres * real.bytes;
    // Presents write whole pixels of whole rows: a screen whose rows are
    // shorter than its pixels say, or whose pixels are no whole bytes, gets
    // none (its program still draws, into memory).
    real.known = fd >= 0 && var.xres != 0 && var.yres != 0 && var.bits_per_pixel % 8 == 0 &&
                 real.line >= var.xres * real.bytes;
    real.pages = var.yres != 0 && var.yres_virtual >= 2 * var.yres ? 2 : 1;
    if (var.yres_virtual < var.yres) real.var.yres_virtual = var.yres;
    real.pseudo = fixread ? fix.visual == FB_VISUAL_PSEUDOCOLOR : var.bits_per_pixel == 8;
    size_t id = fixread ? strnlen(fix.id, sizeof fix.id) : 0;
    real.drm = id >= 5 && memcmp(fix.id + id - 5, "drmfb", 5) == 0;
    real.shown = var.yres != 0 && var.yoffset >= var.yres ? 1 : 0;
    real.changed = false;
    real.map = nullptr;
    busy = 0;
}

bool applied(const fb_var_screeninfo &var, const fb_fix_screeninfo &fix, bool fixread, uint32_t width,
             uint32_t height, uint32_t bits, uint32_t pages) {
    if (var.xres != width || var.yres != height || var.bits_per_pixel != bits) return false;
    if (var.xres_virtual != width || var.yres_virtual < pages * height) return false;
    if (!fixread) return true;  // nothing more to go by
    if (fix.line_length != 0 && fix.line_length != width * (bits / 8)) return false;
    // The emulation over a modern display driver takes a smaller size as a
    // window onto its own mode and reports it back: only its own mode is real.
    if (real.drm && (width != real.var.xres || height != real.var.yres)) return false;
    if (bits == 32) return standard(var);
    if (bits == 8) return fix.visual == FB_VISUAL_PSEUDOCOLOR;
    return bits == 16;
}

// A window the modern driver reports onto its own mode has not moved it.
bool moved(const fb_var_screeninfo &var) {
    if (real.drm) return false;
    return var.xres != real.var.xres || var.yres != real.var.yres || var.bits_per_pixel != real.var.bits_per_pixel ||
           var.yres_virtual != real.var.yres_virtual;
}

void restorefound(int fd) {
    stopemulating();
    busy = 1;
    fb_var_screeninfo v = real.var;
    pf::ioctl(fd, FBIOPUT_VSCREENINFO, &v);
    // The driver's own word on where it is now: a put-back it refused or
    // changed leaves it in another mode, and the presents must follow that
    // one, or they land in the wrong layout.
    fb_var_screeninfo back{};
    fb_fix_screeninfo fix{};
    bool readback = pf::ioctl(fd, FBIOGET_VSCREENINFO, &back) == 0;
    bool fixread = pf::ioctl(fd, FBIOGET_FSCREENINFO, &fix) == 0;
    bool otherline = fixread && fix.line_length != 0 && fix.line_length != real.line;
    if (readback && (moved(back) || otherline || back.red.offset != real.var.red.offset)) {
        busy = 0;
        foundscreen(fd, back, fix, fixread);
        return;
    }
    real.shown = real.var.yres != 0 && real.var.yoffset >= real.var.yres ? 1 : 0;
    if (real.map != nullptr) pf::munmap(real.map, real.maplen);
    real.map = nullptr;  // the driver may have moved its memory
    busy = 0;
}

bool emulate(uint32_t pages) {
    busy = 1;
    freeemulated();
    emu.on = false;
    emu.w = static_cast<uint32_t>(dseg.scrwidth);
    emu.h = static_cast<uint32_t>(dseg.scrheight);
    emu.srcbytes = depthnow->plotbytes;
    // The program's pages, then a copy of the page last presented into each
    // real one.
    uint64_t page = uint64_t{emu.w} * emu.h * emu.srcbytes, bytes = page * (pages + 2);
    void *p = page == 0 || bytes > UINT32_MAX
                  ? MAP_FAILED
                  : pf::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    dseg.framebuf = nullptr;
    dseg.framelen = 0;
    if (p == MAP_FAILED) {
        busy = 0;
        return false;
    }
    emu.mem = static_cast<uint8_t *>(p);
    emu.memlen = static_cast<uint32_t>(bytes);
    emu.pagebytes = static_cast<uint32_t>(page);
    emu.presented[0] = emu.mem + page * pages;
    emu.presented[1] = emu.presented[0] + page;
    emu.current[0] = emu.current[1] = false;
    dseg.framebuf = emu.mem;
    dseg.framelen = static_cast<uint32_t>(page * pages);
    dseg.bytesPerLine = static_cast<int32_t>(emu.w * depthnow->fbbits / 8);
    if (real.known) {
        if (real.map == nullptr) mapreal();
        place();
        tables();
        for (uint32_t i = 0; i < real.pages; ++i) blackpage(i);
        if (real.pseudo) palettechanged(0, 256);
        real.changed = true;
        emu.on = real.map != nullptr && !(real.pseudo && emu.srcbytes != 1);
    }
    whenwaiting(::whenwaiting);
    timer(emu.on);
    busy = 0;
    present();
    return true;
}

// The presents' pans were the runtime's: the driver goes back to the page
// it showed when found, by a pan, before any request changes its
// information. (The modern driver takes an offset from a mode request into
// what it reports, but its display stays where the last pan put it, and a
// pan to the offset it now reports moves nothing.)
void stopemulating() {
    busy = 1;
    if (emu.on) timer(false);
    if (emu.on && real.pages > 1) {
        uint32_t found = real.var.yoffset >= real.var.yres ? 1 : 0;
        if (real.shown != found) pan(found);
    }
    emu.on = false;
    freeemulated();
    busy = 0;
}

bool emulating() { return emu.mem != nullptr; }

void showscreen() { present(); }

void present() {
    if (!emu.on || busy) return;
    busy = 1;
    due = 0;
    uint32_t page = dseg.yoff != 0 && dseg.framelen >= 2 * emu.pagebytes ? 1 : 0;
    const uint8_t *src = emu.mem + size_t{page} * emu.pagebytes;
    uint32_t target = real.pages > 1 ? 1 - real.shown : real.shown;
    uint8_t *dst = real.map + (size_t{target} * real.var.yres + emu.top) * real.line + size_t{emu.left} * real.bytes;
    size_t srcrow = size_t{emu.w} * emu.srcbytes, dstrow = size_t{emu.outw} * real.bytes;
    uint8_t *before = emu.presented[target];
    bool current = emu.current[target];
    bool changed = false;
    for (uint32_t y = 0; y < emu.outh; ++y, dst += real.line) {
        size_t from = size_t{y / emu.scale * emu.shrink} * srcrow;
        if (y % emu.scale == 0) {
            changed = !current || memcmp(src + from, before + from, srcrow) != 0;
            if (changed) memcpy(before + from, src + from, srcrow);
        }
        if (!changed) continue;
        if (y % emu.scale != 0)
            memcpy(dst, dst - real.line, dstrow);  // the row above, again
        else
            row(src + from, dst);
    }
    emu.current[target] = true;
    if (real.pages > 1) pan(target);
    busy = 0;
}

void palettechanged(uint32_t first, uint32_t count) {
    if (emu.mem == nullptr || !real.known) return;
    if (real.pseudo) {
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
        for (uint32_t i = first; i < first + count; ++i) indexed[i] = pack(paletteentry(i));
        if (emu.srcbytes == 1) emu.current[0] = emu.current[1] = false;  // the same indexes, new colours
    }
    present();
}

void givebackscreen() {
    bool drew = real.changed;
    stopemulating();
    busy = 1;
    if (drew && real.map != nullptr) {
        for (uint32_t i = 0; i < real.pages; ++i) blackpage(i);
        fb_var_screeninfo v = real.var;  // its mode and the page it showed
        pf::ioctl(dseg.fbfd, FBIOPUT_VSCREENINFO, &v);
    }
    if (real.map != nullptr) pf::munmap(real.map, real.maplen);
    real.map = nullptr;
    real.changed = false;
    busy = 0;
}

// Only system calls on what start-up recorded: a signal's handler can call it.
void rescuescreen() {
    struct itimerval off = {};
    pf::setitimer(ITIMER_REAL, &off);
    emu.on = false;
    if (!real.known) return;
    fb_var_screeninfo v = real.var;
    v.yres_virtual = v.yres;  // one page, as at the end
    v.yoffset = 0;
    pf::ioctl(dseg.fbfd, FBIOPAN_DISPLAY, &v);
    pf::ioctl(dseg.fbfd, FBIOPUT_VSCREENINFO, &v);
    pf::ioctl(dseg.fbfd, FBIOBLANK, reinterpret_cast<void *>(uintptr_t{FB_BLANK_UNBLANK}));
}

void resetemulation() {
    stopemulating();
    busy = 1;
    if (real.map != nullptr) pf::munmap(real.map, real.maplen);
    real = realscreen{};
    emu = emulation{};
    due = 0;
    whenwaiting(nullptr);
    busy = 0;
}

}  // namespace rt
