// The simulated /dev/fb0: a screen in a memory file that the runtime maps as
// it maps the real device, answering the requests the Linux framebuffer
// answers. What it shows can be written to a PNG file.
#include <errno.h>
#include <linux/fb.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO_UNUSED
#include <stb_image_write.h>

#include "graphics/screen/pixels.h"
#include "clock.h"
#include "memfile.h"
#include "settings.h"
#include "simfb.h"
#include "simkms.h"
#include "session.h"
#include "simview.h"

namespace {

struct fbstate {
    bool initialised = false;
    bool present = false;
    int fd = -1;       // the memory file; every open of /dev/fb0 is a copy of it
    uint32_t pad = 0;  // bytes added to every row's length
    sim::screen s{};
    uint32_t startw = 0, starth = 0, startbits = 0;
    bool zeroline = false, fixedrefused = false;
    sim::driver kind = sim::driver::legacy;
    uint32_t pages = 1;  // the fixed kind's
    bool bgr = false;
    bool windowed = false;
    uint32_t reportw = 0, reporth = 0;  // what a windowed fixed kind reports, 0 for its own mode
    uint32_t reporty = 0;               // the offset the fixed kind reports, which a request can move
    uint32_t lastw = 0, lasth = 0, lastbits = 0;  // the last mode set's request
    bool changed = false;    // a mode set asked for another geometry since the screen was made
    sim::vsync vsynckind = sim::vsync::instant;
    bool ignorepans = false;  // pans are taken and move nothing (bochs-drm)
    uint8_t *memview = nullptr;  // screenmemory()'s mapping
    size_t memviewlen = 0;
    bool nodevice = false;  // no /dev/fb0, the screen being the display's alone
    // The console's picture while the display shows the program's buffers.
    uint8_t *console = nullptr;  // malloc'd: programs linking this are C programs too
    size_t consolelen = 0;
    sim::screen consolescreen{};
    bool takenover = false;
};

fbstate display;

void init() {
    if (!display.initialised) simfb::reset();
}

// The driver's memory: like a real one it has a limit, and refuses a
// geometry or a mapping beyond it.
constexpr uint64_t memorylimit = uint64_t{1} << 30;

// Geometries the driver offers: as the firmware's framebuffer, any size at
// 8, 16, 24 or 32 bits, with one page or two, within its memory.
bool accepted(const fb_var_screeninfo &v) {
    bool size = v.xres != 0 && v.yres != 0;
    bool bits = v.bits_per_pixel == 8 || v.bits_per_pixel == 16 || v.bits_per_pixel == 24 || v.bits_per_pixel == 32;
    bool virt = v.xres_virtual == v.xres && (v.yres_virtual == v.yres || v.yres_virtual == 2 * v.yres);
    bool fits = uint64_t{v.xres} * (v.bits_per_pixel / 8) * v.yres_virtual <= memorylimit;
    return size && bits && virt && fits;
}

bool resize(uint64_t bytes) { return bytes <= memorylimit && memfile::grow(display.fd, bytes); }

void setgeometry(uint32_t w, uint32_t h, uint32_t vh, uint32_t bits) {
    sim::screen &s = display.s;
    s.xres = s.xvres = w;
    s.yres = h;
    s.yvres = vh;
    s.bits = bits;
    s.linelength = w * (bits / 8) + display.pad;
    s.yoffset = 0;
    if (!resize(uint64_t{s.linelength} * vh)) abort();  // a start-up screen too large to simulate
    simview::publish(s, display.bgr);
}

// Every change of what the screen shows is told to a viewer.
int told(int result) {
    simview::publish(display.s, display.bgr);
    return result;
}

void field(fb_bitfield &f, uint32_t offset, uint32_t length) {
    f.offset = offset;
    f.length = length;
    f.msb_right = 0;
}

void fillvar(fb_var_screeninfo &v) {
    memset(&v, 0, sizeof v);
    v.xres = display.reportw != 0 ? display.reportw : display.s.xres;
    v.yres = display.reporth != 0 ? display.reporth : display.s.yres;
    v.xres_virtual = display.reportw != 0 ? display.reportw : display.s.xvres;
    v.yres_virtual = display.s.yvres;
    v.yoffset = display.kind == sim::driver::fixed ? display.reporty : display.s.yoffset;
    v.bits_per_pixel = display.s.bits;
    switch (display.s.bits) {
    case 8:
        field(v.red, 0, 8), field(v.green, 0, 8), field(v.blue, 0, 8);
        break;
    case 16:
        field(v.red, 11, 5), field(v.green, 5, 6), field(v.blue, 0, 5);
        break;
    default:
        field(v.red, display.bgr ? 0 : 16, 8), field(v.green, 8, 8), field(v.blue, display.bgr ? 16 : 0, 8);
        if (display.s.bits == 32) field(v.transp, 24, 8);
    }
}

// A component of a pixel as 8 bits, by its bitfield, widened as a display
// widens it (the runtime's own rule).
uint32_t component(uint32_t v, const fb_bitfield &f) {
    uint32_t max = (1u << f.length) - 1;
    return rt::widenbits((v >> f.offset) & max, f.length);
}

uint32_t rgb(const uint8_t *p) {
    if (display.s.bits == 8) return (display.s.red[*p] >> 8) << 16 | (display.s.green[*p] >> 8) << 8 | display.s.blue[*p] >> 8;
    uint32_t v = 0;
    memcpy(&v, p, display.s.bits / 8);
    fb_var_screeninfo f;
    fillvar(f);
    return component(v, f.red) << 16 | component(v, f.green) << 8 | component(v, f.blue);
}

const char *envshot() { return settings::get().screenshot; }

// The memory file's bytes, mapped for a moment.
struct mapped {
    uint8_t *p;
    size_t n;
    explicit mapped(size_t bytes) : n(bytes) {
        void *m = bytes == 0 ? MAP_FAILED : memfile::map(display.fd, bytes, 0);
        p = m == MAP_FAILED ? nullptr : static_cast<uint8_t *>(m);
    }
    ~mapped() {
        if (p != nullptr) memfile::unmap(p, n);
    }
    mapped(const mapped &) = delete;
    mapped &operator=(const mapped &) = delete;
};

size_t screenbytes() { return size_t{display.s.linelength} * display.s.yvres; }

// PIRT_SIM_FRAMES: a picture at every vertical-blank wait, numbered.
void frame() {
    static unsigned n;
    const char *folder = settings::get().frames;
    if (folder == nullptr) return;
    char path[4096];
    snprintf(path, sizeof path, "%s/%03u.png", folder, n++);
    sim::screenshot(path);
}

}  // namespace

namespace sim {

void framebuffer(uint32_t width, uint32_t height, uint32_t bits, uint32_t linelength) {
    display.initialised = true;
    if (display.fd < 0) display.fd = simview::screenfile();  // a viewer's, shared with it
    if (display.fd < 0) display.fd = memfile::make("fb0");
    display.present = true;
    display.startw = display.lastw = width;
    display.starth = display.lasth = height;
    display.startbits = display.lastbits = bits;
    display.pad = linelength > width * (bits / 8) ? linelength - width * (bits / 8) : 0;
    display.s = screen{};
    display.zeroline = display.fixedrefused = display.changed = false;
    setgeometry(width, height, display.kind == driver::fixed ? height * display.pages : height, bits);
}

void driverkind(driver kind, uint32_t pages) {
    init();
    display.kind = kind;
    display.pages = pages;
    display.reporty = 0;
    if (kind == driver::fixed) setgeometry(display.startw, display.starth, display.starth * pages, display.startbits);
}

void bgr(bool on) {
    init();
    display.bgr = on;
}

void ignorepans(bool on) {
    init();
    display.ignorepans = on;
}

void vsyncs(vsync kind) {
    init();
    display.vsynckind = kind;
}

void sleeptotick() {
    constexpr int64_t second = 1000000000, tick = second / 60;
    timespec now;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    int64_t next = ((int64_t{now.tv_sec} * second + now.tv_nsec) / tick + 1) * tick;
    timespec until = {static_cast<time_t>(next / second), static_cast<long>(next % second)};
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

void windowed(bool on) {
    init();
    display.windowed = on;
    display.reportw = display.reporth = 0;
}

void noframebuffer() {
    init();
    display.present = false;
}

const screen &fb() {
    simkms::flush();
    return display.s;
}

void fbfixed(bool zeroline, bool refused) {
    init();
    display.zeroline = zeroline;
    display.fixedrefused = refused;
}

bool visible(uint32_t *pixels, size_t max) {
    init();
    simkms::flush();
    if (!display.present || display.s.bits == 0) return false;
    mapped m(screenbytes());
    if (m.p == nullptr) return false;
    const uint8_t *base = m.p + uint64_t{display.s.yoffset} * display.s.linelength;
    size_t n = 0;
    for (uint32_t y = 0; y < display.s.yres; ++y)
        for (uint32_t x = 0; x < display.s.xres && n < max; ++x)
            pixels[n++] = rgb(base + uint64_t{y} * display.s.linelength + x * (display.s.bits / 8));
    return true;
}

uint8_t *screenmemory(size_t bytes) {
    init();
    simkms::flush();
    if (!display.present) return nullptr;
    if (display.memview != nullptr) memfile::unmap(display.memview, display.memviewlen);
    if (!resize(bytes)) return nullptr;
    display.memviewlen = static_cast<size_t>(memfile::size(display.fd));
    void *m = memfile::map(display.fd, display.memviewlen, 0);
    display.memview = m == MAP_FAILED ? nullptr : static_cast<uint8_t *>(m);
    return display.memview;
}

bool screenshot(const char *path) {
    init();  // a shot before the program's first call: the screen at start
    simkms::flush();
    size_t n = size_t{display.s.xres} * display.s.yres;
    if (n == 0) return false;
    uint32_t *pixels = static_cast<uint32_t *>(malloc(n * 4 + 1));
    uint8_t *rgbbytes = static_cast<uint8_t *>(malloc(n * 3 + 1));
    bool ok = pixels && rgbbytes && visible(pixels, n);
    for (size_t i = 0; ok && i < n; ++i) {
        rgbbytes[3 * i] = static_cast<uint8_t>(pixels[i] >> 16);
        rgbbytes[3 * i + 1] = static_cast<uint8_t>(pixels[i] >> 8);
        rgbbytes[3 * i + 2] = static_cast<uint8_t>(pixels[i]);
    }
    ok = ok && stbi_write_png(path, static_cast<int>(display.s.xres), static_cast<int>(display.s.yres), 3, rgbbytes,
                              static_cast<int>(display.s.xres * 3)) != 0;
    free(pixels);
    free(rgbbytes);
    return ok;
}

}  // namespace sim

namespace {

int refused() {
    errno = EINVAL;
    return -1;
}

// A request's effect on the pictures the environment asks for: a request
// for two pages is a mode set, and one for another geometry shows the
// picture that is about to go; the end of the process asks for a single
// page, and shows the last one if no mode set has.
// Every request is noted, also one refused; the picture goes out once the
// request is taken.
struct request {
    bool change, last;
};

request noted(const fb_var_screeninfo &v) {
    bool modeset = v.yres_virtual == 2 * v.yres;
    request r = {modeset && (v.xres != display.lastw || v.yres != display.lasth || v.bits_per_pixel != display.lastbits),
                 !modeset && v.yres_virtual == v.yres && !display.changed};
    if (modeset) display.lastw = v.xres, display.lasth = v.yres, display.lastbits = v.bits_per_pixel;
    return r;
}

void taken(request r) {
    if ((r.change || r.last) && envshot() != nullptr) sim::screenshot(envshot());
    display.changed = display.changed || r.change;
}

// The old firmware's driver: every geometry it offers, with the pages asked
// for (one only, for the single kind); the offset asked for is taken, as a
// pan would take it.
int putlegacy(fb_var_screeninfo &v) {
    request r = noted(v);
    if (!accepted(v)) return refused();
    taken(r);
    bool samegeometry = v.xres == display.s.xres && v.yres == display.s.yres && v.bits_per_pixel == display.s.bits;
    uint32_t vh = display.kind == sim::driver::single ? v.yres : v.yres_virtual;
    setgeometry(v.xres, v.yres, vh, v.bits_per_pixel);
    if (samegeometry && v.yoffset + display.s.yres <= display.s.yvres) display.s.yoffset = v.yoffset;
    fillvar(v);
    return told(0);
}

// The kernel's emulation over a modern display driver: its one mode; other
// sizes refused, other depths and heights ignored; windowed, a smaller size
// is reported back. As on a real kernel, the offset asked for is what it
// reports from then on, but only a pan moves the display.
int putfixed(fb_var_screeninfo &v) {
    request r = noted(v);
    bool own = v.xres == display.s.xres && v.yres == display.s.yres && v.xres_virtual == display.s.xvres;
    bool window = display.windowed && v.xres <= display.s.xres && v.yres <= display.s.yres;
    if (!own && !window) return refused();
    display.reportw = own ? 0 : v.xres;
    display.reporth = own ? 0 : v.yres;
    taken(r);
    if (v.yoffset + display.s.yres <= display.s.yvres) display.reporty = v.yoffset;
    fillvar(v);
    return 0;
}

// What tells the kinds apart, in one record each, as a driver's operations.
struct driverops {
    const char *id;                      // the fixed information's name
    int (*putvar)(fb_var_screeninfo &v);  // a request for a geometry
    bool palette;                        // it takes colour maps
    bool reportedpan;                    // a pan to the offset it reports moves nothing
};

const driverops &opsof(sim::driver kind) {
    static const driverops legacy = {"pirt sim", putlegacy, true, false};
    static const driverops fixed = {"pirtsimdrmfb", putfixed, false, true};
    return kind == sim::driver::fixed ? fixed : legacy;  // single: legacy with one page
}

int putvar(fb_var_screeninfo &v) { return opsof(display.kind).putvar(v); }

int getfix(fb_fix_screeninfo &f) {
    if (display.fixedrefused) return refused();
    memset(&f, 0, sizeof f);
    strcpy(f.id, opsof(display.kind).id);
    f.smem_len = display.s.linelength * display.s.yvres;
    f.line_length = display.zeroline ? 0 : display.s.linelength;
    f.visual = display.s.bits == 8 ? FB_VISUAL_PSEUDOCOLOR : FB_VISUAL_TRUECOLOR;
    return 0;
}

int putcmap(const fb_cmap &c) {
    if (c.start >= 256 || c.len > 256 - c.start || !opsof(display.kind).palette) return refused();
    for (uint32_t i = 0; i < c.len; ++i) {
        display.s.red[c.start + i] = c.red[i];
        display.s.green[c.start + i] = c.green[i];
        display.s.blue[c.start + i] = c.blue[i];
    }
    ++display.s.cmapwrites;
    return told(0);
}

// Every wait is counted and makes a picture where the environment asks;
// then it behaves as the kind set, a viewer's display always waiting: on
// the virtual clock too (a replay in the window is timed by the virtual
// clock and paced by the window), but not on the fast one.
int waitforvsync() { return simfb::vblank(); }

}  // namespace

namespace simfb {

int vblank() {
    ++display.s.vsyncs;
    frame();
    bool over = session::vblank();  // on the virtual clock, or fast: no real wait
    if (display.vsynckind == sim::vsync::refuses) {
        errno = ENOTTY;
        return -1;
    }
    if (simview::on() && simclock::now() != simclock::kind::fast) {
        simview::vblank();
        return 0;
    }
    if (over) return 0;
    if (display.vsynckind == sim::vsync::waits) sim::sleeptotick();
    return 0;
}

}  // namespace simfb

namespace {

int pan(const fb_var_screeninfo &v) {
    if (v.yoffset + display.s.yres > display.s.yvres) return refused();
    if (display.ignorepans) return 0;
    if (opsof(display.kind).reportedpan && v.yoffset == display.reporty) return 0;
    display.s.yoffset = display.reporty = v.yoffset;
    return told(0);
}

}  // namespace

namespace simfb {

void reset() {
    if (display.memview != nullptr) memfile::unmap(display.memview, display.memviewlen);
    display.memview = nullptr;
    display.kind = sim::driver::legacy;
    display.vsynckind = sim::vsync::instant;
    const settings::record &set = settings::get();
    display.ignorepans = set.pans != nullptr && strcmp(set.pans, "ignored") == 0;
    if (const char *v = set.vsync) {
        if (strcmp(v, "waits") == 0) display.vsynckind = sim::vsync::waits;
        if (strcmp(v, "refuses") == 0) display.vsynckind = sim::vsync::refuses;
    }
    display.pages = 1;
    display.bgr = display.windowed = display.nodevice = display.takenover = false;
    free(display.console);
    display.console = nullptr;
    display.consolelen = 0;
    display.reportw = display.reporth = 0;
    sim::framebuffer(1280, 720, 16);
    const char *env = set.fb;
    unsigned w, h, b;
    int used = 0;
    if (env != nullptr && sscanf(env, "%ux%ux%u%n", &w, &h, &b, &used) == 3) {
        display.bgr = strcmp(env + used, "bgr") == 0;
        sim::framebuffer(w, h, b);
    }
    const char *kind = set.driver;
    unsigned pages = 1;
    if (kind != nullptr) {
        const char *colon = strchr(kind, ':');
        if (colon != nullptr) sscanf(colon + 1, "%u", &pages);
        size_t n = colon != nullptr ? static_cast<size_t>(colon - kind) : strlen(kind);
        if (strncmp(kind, "single", n) == 0 && n == 6) sim::driverkind(sim::driver::single);
        if (strncmp(kind, "fixed", n) == 0 && n == 5) sim::driverkind(sim::driver::fixed, pages);
    }
    simkms::reset();  // the display's own card, where the settings ask for it
}

int open() {
    init();
    if (!display.present || display.nodevice) {
        errno = ENOENT;
        return -1;
    }
    return memfile::another(display.fd);
}

int memfd() {
    init();
    return display.present ? display.fd : -1;
}

bool holds(int fd) { return fd >= 0 && fd == display.fd; }

bool ensure(uint64_t bytes) { return resize(bytes); }

int ioctl(unsigned long request, void *arg) {
    switch (request) {
    case FBIOGET_VSCREENINFO:
        fillvar(*static_cast<fb_var_screeninfo *>(arg));
        return 0;
    case FBIOPUT_VSCREENINFO:
        return putvar(*static_cast<fb_var_screeninfo *>(arg));
    case FBIOGET_FSCREENINFO:
        return getfix(*static_cast<fb_fix_screeninfo *>(arg));
    case FBIOPUTCMAP:
        return putcmap(*static_cast<const fb_cmap *>(arg));
    case FBIOPAN_DISPLAY:
        return pan(*static_cast<const fb_var_screeninfo *>(arg));
    case FBIO_WAITFORVSYNC:
        return waitforvsync();
    case FBIOBLANK:
        display.s.blanked = reinterpret_cast<uintptr_t>(arg) != FB_BLANK_UNBLANK;
        return told(0);
    }
    return refused();
}

}  // namespace simfb

namespace simfb {

void hide(bool on) {
    init();
    display.nodevice = on;
}

void scanout(const uint8_t *pixels, uint32_t w, uint32_t h, uint32_t pitch) {
    init();
    if (!display.takenover) {
        // What the console showed, for when it gets the display back.
        display.takenover = true;
        display.changed = true;  // the end's single page shows the console, not the program's picture
        display.consolescreen = display.s;
        mapped m(screenbytes());
        free(display.console);
        display.console = m.p != nullptr ? static_cast<uint8_t *>(malloc(m.n)) : nullptr;
        display.consolelen = display.console != nullptr ? m.n : 0;
        if (display.console != nullptr) memcpy(display.console, m.p, m.n);
    }
    if (display.s.xres != w || display.s.yres != h || display.s.bits != 32 || display.pad != 0) {
        display.pad = 0;
        setgeometry(w, h, h, 32);
    }
    mapped m(screenbytes());
    if (m.p == nullptr) return;
    for (uint32_t y = 0; y < h; ++y) memcpy(m.p + size_t{y} * w * 4, pixels + size_t{y} * pitch, size_t{w} * 4);
    simview::publish(display.s, display.bgr);
}

void turnoff() {
    init();
    if (envshot() != nullptr) sim::screenshot(envshot());  // what the program left, if it is the end
    mapped m(screenbytes());
    if (m.p != nullptr) memset(m.p, 0, m.n);
    simview::publish(display.s, display.bgr);
}

void giveback() {
    init();
    if (!display.takenover) return;
    if (envshot() != nullptr) sim::screenshot(envshot());  // what the program left
    display.takenover = false;
    const sim::screen was = display.consolescreen;
    uint32_t pad = was.linelength - was.xres * (was.bits / 8);
    display.pad = pad;
    setgeometry(was.xres, was.yres, was.yvres, was.bits);
    display.s.yoffset = was.yoffset;
    mapped m(screenbytes());
    if (m.p != nullptr) {
        if (display.consolelen < m.n)
            memset(m.p, 0, m.n);
        else
            memcpy(m.p, display.console, m.n);
    }
    simview::publish(display.s, display.bgr);
}

}  // namespace simfb
