// The simulated screen and its pictures (monitor.h).
#include "monitor.h"

#include <errno.h>
#include <linux/fb.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>

#include <pirt.h>

#include "graphics/draw/depth.h"
#include "graphics/screen/pixels.h"
#include "graphics/screen/screen.h"
#include "memfile.h"
#if defined(__EMSCRIPTEN__)
#include "page.h"
#endif
#include "png.h"
#include "session.h"
#include "settings.h"
#include "simcard.h"
#include "simfb.h"
#include "simview.h"

namespace {

// The driver's memory: like a real one it has a limit, and refuses a
// geometry or a mapping beyond it.
constexpr uint64_t memorylimit = uint64_t{1} << 30;

struct monitorstate {
    int fd = -1;       // the memory file; every open of /dev/fb0 is a copy of it
    uint32_t pad = 0;  // bytes added to every row's length
    sim::screen s{};
    bool bgr = false;
    uint8_t *memview = nullptr;  // screenmemory()'s mapping
    size_t memviewlen = 0;
    // The console's picture while the screen shows the card's buffers.
    uint8_t *console = nullptr;  // malloc'd: programs linking this are C programs too
    size_t consolelen = 0;
    sim::screen consolescreen{};
    bool takenover = false;
    bool shotother = false;  // PIRT_SIM_SCREENSHOT holds a mode other than the start-up one
};

monitorstate mon;

size_t screenbytes() { return size_t{mon.s.linelength} * mon.s.yvres; }

// The memory file's bytes, mapped for a moment.
struct mapped {
    uint8_t *p;
    size_t n;
    explicit mapped(size_t bytes) : n(bytes) {
        void *m = bytes == 0 ? MAP_FAILED : memfile::map(mon.fd, bytes, 0);
        p = m == MAP_FAILED ? nullptr : static_cast<uint8_t *>(m);
    }
    ~mapped() {
        if (p != nullptr) memfile::unmap(p, n);
    }
    mapped(const mapped &) = delete;
    mapped &operator=(const mapped &) = delete;
};

// A component of a pixel as 8 bits, by its bitfield, widened as a display
// widens it (the runtime's own rule).
uint32_t component(uint32_t v, const fb_bitfield &f) {
    uint32_t max = (1u << f.length) - 1;
    return rt::widenbits((v >> f.offset) & max, f.length);
}

uint32_t rgb(const uint8_t *p, const fb_var_screeninfo &f) {
    const sim::screen &s = mon.s;
    if (s.bits == 8) return (s.red[*p] >> 8) << 16 | (s.green[*p] >> 8) << 8 | s.blue[*p] >> 8;
    uint32_t v = 0;
    memcpy(&v, p, s.bits / 8);
    return component(v, f.red) << 16 | component(v, f.green) << 8 | component(v, f.blue);
}

// A picture the settings ask for that cannot be written ends the run, as a
// failed comparison does: it is not lost without a word.
void wanted(const char *setting, const char *path) {
    const char *why = nullptr;
    if (monitor::picture(path, &why)) return;
    char message[4096 + 256];
    snprintf(message, sizeof message, "%s: the picture could not be written to %s: %s", setting, path, why);
    session::fail(message);
}

}  // namespace

namespace monitor {

void make(uint32_t width, uint32_t height, uint32_t vheight, uint32_t bits, uint32_t pad) {
    if (mon.fd < 0) mon.fd = simview::screenfile();  // a viewer's, shared with it
    if (mon.fd < 0) mon.fd = memfile::make("fb0");
    mon.pad = pad;
    sim::screen &s = mon.s;
    sim::screen was = s;
    s = sim::screen{};
    memcpy(s.red, was.red, sizeof s.red);  // the palette registers are the driver's, and stay
    memcpy(s.green, was.green, sizeof s.green);
    memcpy(s.blue, was.blue, sizeof s.blue);
    s.vsyncs = was.vsyncs;
    s.cmapwrites = was.cmapwrites;
    s.blanked = was.blanked;
    s.xres = s.xvres = width;
    s.yres = height;
    s.yvres = vheight;
    s.bits = bits;
    s.linelength = width * (bits / 8) + pad;
    if (!ensure(uint64_t{s.linelength} * vheight)) abort();  // a screen too large to simulate
    told();
}

sim::screen &screen() { return mon.s; }
int memfd() { return mon.fd; }
bool fits(uint64_t bytes) { return bytes <= memorylimit; }
bool ensure(uint64_t bytes) { return fits(bytes) && memfile::grow(mon.fd, bytes); }
uint32_t pad() { return mon.pad; }
bool bgr() { return mon.bgr; }
void setbgr(bool on) { mon.bgr = on; }

void told() { simview::publish(mon.s, mon.bgr); }

// PIRT_SIM_FRAMES: a picture at every vertical-blank wait, numbered.
void frame() {
    static unsigned n;
    const char *folder = settings::get().frames;
    if (folder == nullptr) return;
    char path[4096];
    snprintf(path, sizeof path, "%s/%03u.png", folder, n++);
    wanted("PIRT_SIM_FRAMES", path);
}

void scanout(const uint8_t *pixels, uint32_t w, uint32_t h, uint32_t pitch) {
    simfb::init();
    if (!mon.takenover) {
        // What the console showed, for when it gets the display back.
        mon.takenover = true;
        mon.consolescreen = mon.s;
        mapped m(screenbytes());
        free(mon.console);
        mon.console = m.p != nullptr ? static_cast<uint8_t *>(malloc(m.n)) : nullptr;
        mon.consolelen = mon.console != nullptr ? m.n : 0;
        if (mon.console != nullptr) memcpy(mon.console, m.p, m.n);
    }
    if (mon.s.xres != w || mon.s.yres != h || mon.s.bits != 32 || mon.pad != 0) make(w, h, h, 32, 0);
    mapped m(screenbytes());
    if (m.p == nullptr) return;
    for (uint32_t y = 0; y < h; ++y) memcpy(m.p + size_t{y} * w * 4, pixels + size_t{y} * pitch, size_t{w} * 4);
    told();
}

void turnoff() {
    simfb::init();
    mapped m(screenbytes());
    if (m.p != nullptr) memset(m.p, 0, m.n);
    told();
}

void giveback() {
    simfb::init();
    if (!mon.takenover) return;
    mon.takenover = false;
    const sim::screen was = mon.consolescreen;
    make(was.xres, was.yres, was.yvres, was.bits, was.linelength - was.xres * (was.bits / 8));
    mon.s.yoffset = was.yoffset;
    mapped m(screenbytes());
    if (m.p != nullptr) {
        if (mon.consolelen < m.n)
            memset(m.p, 0, m.n);
        else
            memcpy(m.p, mon.console, m.n);
    }
    told();
}

bool takenover() { return mon.takenover; }

bool picture(const char *path, const char **why) {
    simfb::init();  // a shot before the program's first call: the screen at start
    simcard::flush();
    size_t n = size_t{mon.s.xres} * mon.s.yres;
    *why = "no screen to take";
    if (n == 0) return false;
    uint32_t *pixels = static_cast<uint32_t *>(malloc(n * 4));
    uint8_t *rgb = static_cast<uint8_t *>(malloc(n * 3));
    bool ok = pixels != nullptr && rgb != nullptr;
    if (!ok) *why = "no memory for it";
    ok = ok && sim::visible(pixels, n);
    for (size_t i = 0; ok && i < n; ++i) {
        rgb[3 * i] = static_cast<uint8_t>(pixels[i] >> 16);
        rgb[3 * i + 1] = static_cast<uint8_t>(pixels[i] >> 8);
        rgb[3 * i + 2] = static_cast<uint8_t>(pixels[i]);
    }
    ok = ok && png::write(path, static_cast<int>(mon.s.xres), static_cast<int>(mon.s.yres), rgb, why);
    free(pixels);
    free(rgb);
    return ok;
}

bool page(uint32_t *pixels, size_t max, uint32_t &w, uint32_t &h) {
    w = static_cast<uint32_t>(dseg.scrwidth), h = static_cast<uint32_t>(dseg.scrheight);
    uint32_t size = rt::depthnow->plotbytes;
    size_t row = size_t{w} * size, pagebytes = row * h;
    if (dseg.framebuf == nullptr || pagebytes == 0 || size_t{w} * h > max) return false;
    // The page the program shows, as the emulated screen presents it: the
    // second where its pan is there and mapped.
    size_t first = dseg.yoff != 0 && dseg.framelen >= 2 * pagebytes ? pagebytes : 0;
    const uint8_t *base = dseg.framebuf + first;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            size_t at = first + y * row + size_t{x} * size;
            const uint8_t *p = base + y * row + size_t{x} * size;
            uint32_t v = 0;
            if (at + size <= dseg.framelen) memcpy(&v, p, size);  // past the mapping: black
            pixels[size_t{y} * w + x] = size == 1 ? rt::paletteentry(v) : size == 2 ? rt::rgb565(v) : v & 0xFFFFFF;
        }
    return true;
}

bool pagepicture(const char *path, const char **why) {
    uint32_t w = 0, h = 0;
    size_t n = size_t{static_cast<uint32_t>(dseg.scrwidth)} * static_cast<uint32_t>(dseg.scrheight);
    if (dseg.framebuf == nullptr || n == 0) return picture(path, why);  // nothing of the program's yet: the screen
    uint32_t *pixels = static_cast<uint32_t *>(malloc(n * 4));
    uint8_t *rgb = static_cast<uint8_t *>(malloc(n * 3));
    bool ok = pixels != nullptr && rgb != nullptr && page(pixels, n, w, h);
    *why = "no memory for it";
    for (size_t i = 0; ok && i < n; ++i) {
        rgb[3 * i] = static_cast<uint8_t>(pixels[i] >> 16);
        rgb[3 * i + 1] = static_cast<uint8_t>(pixels[i] >> 8);
        rgb[3 * i + 2] = static_cast<uint8_t>(pixels[i]);
    }
    ok = ok && png::write(path, static_cast<int>(w), static_cast<int>(h), rgb, why);
    free(pixels);
    free(rgb);
    return ok;
}

void pagesgoing() {
    if (dseg.framebuf == nullptr) return;
    bool startup = dseg.scrwidth == dseg.scrwidth0 && dseg.scrheight == dseg.scrheight0 && dseg.scrdepth == dseg.scrdepth0;
    if (startup && mon.shotother) return;  // the end's return to the text screen: the program left the other mode's
    mon.shotother = mon.shotother || !startup;
#if defined(__EMSCRIPTEN__)
    if (page::on()) page::pagesgoing();  // the picture a page keeps after the end
#endif
    const char *path = settings::get().screenshot;
    if (path == nullptr) return;
    const char *why = nullptr;
    if (pagepicture(path, &why)) return;
    char message[4096 + 256];
    snprintf(message, sizeof message, "PIRT_SIM_SCREENSHOT: the picture could not be written to %s: %s", path, why);
    session::fail(message);
}

void reset() {
    if (mon.memview != nullptr) memfile::unmap(mon.memview, mon.memviewlen);
    mon.memview = nullptr;
    mon.memviewlen = 0;
    free(mon.console);
    mon.console = nullptr;
    mon.consolelen = 0;
    mon.takenover = mon.shotother = false;
    mon.bgr = false;
    mon.s = sim::screen{};
}

}  // namespace monitor

namespace sim {

const screen &fb() {
    simcard::flush();
    return mon.s;
}

bool visible(uint32_t *pixels, size_t max) {
    simfb::init();
    simcard::flush();
    if (!simfb::present() || mon.s.bits == 0) return false;
    mapped m(screenbytes());
    if (m.p == nullptr) return false;
    fb_var_screeninfo f;
    simfb::layout(f);
    const uint8_t *base = m.p + uint64_t{mon.s.yoffset} * mon.s.linelength;
    size_t n = 0;
    for (uint32_t y = 0; y < mon.s.yres; ++y)
        for (uint32_t x = 0; x < mon.s.xres && n < max; ++x)
            pixels[n++] = rgb(base + uint64_t{y} * mon.s.linelength + x * (mon.s.bits / 8), f);
    return true;
}

uint8_t *screenmemory(size_t bytes) {
    simfb::init();
    simcard::flush();
    if (!simfb::present()) return nullptr;
    if (mon.memview != nullptr) memfile::unmap(mon.memview, mon.memviewlen);
    if (!monitor::ensure(bytes)) return nullptr;
    mon.memviewlen = static_cast<size_t>(memfile::size(mon.fd));
    void *m = memfile::map(mon.fd, mon.memviewlen, 0);
    mon.memview = m == MAP_FAILED ? nullptr : static_cast<uint8_t *>(m);
    return mon.memview;
}

bool screenshot(const char *path) {
    const char *why = nullptr;
    return monitor::picture(path, &why);
}

}  // namespace sim
