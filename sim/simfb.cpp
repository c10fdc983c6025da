// The simulated /dev/fb0: a driver over the simulated screen (monitor.h)
// that the runtime maps as it maps the real device, answering the requests
// the Linux framebuffer answers, in the ways the kinds of driver a Pi has
// differ (sim.h).
#include "simfb.h"

#include <errno.h>
#include <linux/fb.h>
#include <string.h>
#include <sys/ioctl.h>

#include "clock.h"
#include "input.h"
#include "memfile.h"
#include "monitor.h"
#include "session.h"
#include "settings.h"
#include "simcard.h"
#include "simview.h"

namespace {

struct driverstate {
    bool initialised = false;
    bool present = false;
    uint32_t startw = 0, starth = 0, startbits = 0;
    bool zeroline = false, fixedrefused = false;
    sim::driver kind = sim::driver::legacy;
    uint32_t pages = 1;  // the fixed kind's
    bool windowed = false;
    uint32_t reportw = 0, reporth = 0;  // what a windowed fixed kind reports, 0 for its own mode
    uint32_t reporty = 0;               // the offset the fixed kind reports, which a request can move
    sim::vsync vsynckind = sim::vsync::instant;
    bool ignorepans = false;  // pans are taken and move nothing (bochs-drm)
    bool nodevice = false;    // no /dev/fb0, the screen being the display's alone
};

driverstate drv;

sim::screen &scr() { return monitor::screen(); }

// Geometries the driver offers: as the firmware's framebuffer, any size at
// 8, 16, 24 or 32 bits, with one page or two, within its memory.
bool accepted(const fb_var_screeninfo &v) {
    bool size = v.xres != 0 && v.yres != 0;
    bool bits = v.bits_per_pixel == 8 || v.bits_per_pixel == 16 || v.bits_per_pixel == 24 || v.bits_per_pixel == 32;
    bool virt = v.xres_virtual == v.xres && (v.yres_virtual == v.yres || v.yres_virtual == 2 * v.yres);
    bool fits = monitor::fits(uint64_t{v.xres} * (v.bits_per_pixel / 8) * v.yres_virtual);
    return size && bits && virt && fits;
}

void setgeometry(uint32_t w, uint32_t h, uint32_t vh, uint32_t bits) { monitor::make(w, h, vh, bits, monitor::pad()); }

// Every change of what the screen shows is told to a viewer.
int told(int result) {
    monitor::told();
    return result;
}

int refused() {
    errno = EINVAL;
    return -1;
}

void field(fb_bitfield &f, uint32_t offset, uint32_t length) {
    f.offset = offset;
    f.length = length;
    f.msb_right = 0;
}

void fillvar(fb_var_screeninfo &v) {
    memset(&v, 0, sizeof v);
    const sim::screen &s = scr();
    v.xres = drv.reportw != 0 ? drv.reportw : s.xres;
    v.yres = drv.reporth != 0 ? drv.reporth : s.yres;
    v.xres_virtual = drv.reportw != 0 ? drv.reportw : s.xvres;
    v.yres_virtual = s.yvres;
    v.yoffset = drv.kind == sim::driver::fixed ? drv.reporty : s.yoffset;
    v.bits_per_pixel = s.bits;
    simfb::layout(v);
}

// The old firmware's driver: every geometry it offers, with the pages asked
// for (one only, for the single kind); the offset asked for is taken, as a
// pan would take it.
int putlegacy(fb_var_screeninfo &v) {
    if (!accepted(v)) return refused();
    const sim::screen &s = scr();
    bool samegeometry = v.xres == s.xres && v.yres == s.yres && v.bits_per_pixel == s.bits;
    uint32_t vh = drv.kind == sim::driver::single ? v.yres : v.yres_virtual;
    setgeometry(v.xres, v.yres, vh, v.bits_per_pixel);
    if (samegeometry && v.yoffset + s.yres <= s.yvres) scr().yoffset = v.yoffset;
    fillvar(v);
    return told(0);
}

// The kernel's emulation over a modern display driver: its one mode; other
// sizes refused, other depths and heights ignored; windowed, a smaller size
// is reported back. As on a real kernel, the offset asked for is what it
// reports from then on, but only a pan moves the display.
int putfixed(fb_var_screeninfo &v) {
    const sim::screen &s = scr();
    bool own = v.xres == s.xres && v.yres == s.yres && v.xres_virtual == s.xvres;
    bool window = drv.windowed && v.xres <= s.xres && v.yres <= s.yres;
    if (!own && !window) return refused();
    drv.reportw = own ? 0 : v.xres;
    drv.reporth = own ? 0 : v.yres;
    if (v.yoffset + s.yres <= s.yvres) drv.reporty = v.yoffset;
    fillvar(v);
    return 0;
}

// What tells the kinds apart, in one record each, as a driver's operations.
struct kindops {
    const char *id;                       // the fixed information's name
    int (*putvar)(fb_var_screeninfo &v);  // a request for a geometry
    bool palette;                         // it takes colour maps
    bool reportedpan;                     // a pan to the offset it reports moves nothing
};

const kindops &opsof(sim::driver kind) {
    static const kindops legacy = {"pirt sim", putlegacy, true, false};
    static const kindops fixed = {"pirtsimdrmfb", putfixed, false, true};
    return kind == sim::driver::fixed ? fixed : legacy;  // single: legacy with one page
}

int getfix(fb_fix_screeninfo &f) {
    if (drv.fixedrefused) return refused();
    const sim::screen &s = scr();
    memset(&f, 0, sizeof f);
    strcpy(f.id, opsof(drv.kind).id);
    f.smem_len = s.linelength * s.yvres;
    f.line_length = drv.zeroline ? 0 : s.linelength;
    f.visual = s.bits == 8 ? FB_VISUAL_PSEUDOCOLOR : FB_VISUAL_TRUECOLOR;
    return 0;
}

int putcmap(const fb_cmap &c) {
    if (c.start >= 256 || c.len > 256 - c.start || !opsof(drv.kind).palette) return refused();
    sim::screen &s = scr();
    for (uint32_t i = 0; i < c.len; ++i) {
        s.red[c.start + i] = c.red[i];
        s.green[c.start + i] = c.green[i];
        s.blue[c.start + i] = c.blue[i];
    }
    ++s.cmapwrites;
    return told(0);
}

int pan(const fb_var_screeninfo &v) {
    sim::screen &s = scr();
    if (v.yoffset + s.yres > s.yvres) return refused();
    if (drv.ignorepans) return 0;
    if (opsof(drv.kind).reportedpan && v.yoffset == drv.reporty) return 0;
    s.yoffset = drv.reporty = v.yoffset;
    return told(0);
}

int fbioctl(int, unsigned long request, void *arg) {
    switch (request) {
    case FBIOGET_VSCREENINFO:
        fillvar(*static_cast<fb_var_screeninfo *>(arg));
        return 0;
    case FBIOPUT_VSCREENINFO:
        return opsof(drv.kind).putvar(*static_cast<fb_var_screeninfo *>(arg));
    case FBIOGET_FSCREENINFO:
        return getfix(*static_cast<fb_fix_screeninfo *>(arg));
    case FBIOPUTCMAP:
        return putcmap(*static_cast<const fb_cmap *>(arg));
    case FBIOPAN_DISPLAY:
        return pan(*static_cast<const fb_var_screeninfo *>(arg));
    case FBIO_WAITFORVSYNC:
        return simfb::vblank();
    case FBIOBLANK:
        scr().blanked = reinterpret_cast<uintptr_t>(arg) != FB_BLANK_UNBLANK;
        return told(0);
    }
    return refused();
}

// The real driver refuses more than its memory; the simulated screen grows.
bool mapping(size_t len, off_t offset) {
    if (monitor::ensure(uint64_t{len} + static_cast<uint64_t>(offset))) return true;
    errno = ENOMEM;
    return false;
}

}  // namespace

namespace simfb {

const device::ops ops = {"fb0", nullptr, nullptr, fbioctl, nullptr, mapping};

void init() {
    if (!drv.initialised) reset();
}

void reset() {
    monitor::reset();
    drv = driverstate{};
    const settings::record &set = settings::get();
    drv.ignorepans = set.pansignored;
    drv.vsynckind = set.vsync;
    monitor::setbgr(set.fbbgr);
    sim::framebuffer(set.fbwidth, set.fbheight, set.fbbits);
    if (set.driver != sim::driver::legacy) sim::driverkind(set.driver, set.pages);  // (a card sets up its own)
    simcard::reset();  // the display's own card, where the settings ask for it
}

bool present() { return drv.present; }

int open() {
    init();
    if (!drv.present || drv.nodevice) {
        errno = ENOENT;
        return -1;
    }
    int fd = memfile::another(monitor::memfd());
    if (fd >= 0) device::attach(fd, &ops);
    return fd;
}

int memfd() {
    init();
    return drv.present ? monitor::memfd() : -1;
}

bool holds(int fd) { return fd >= 0 && fd == monitor::memfd(); }

// Every wait is counted and makes a picture where the environment asks;
// then it behaves as the kind set, a viewer's display always waiting: on
// the virtual clock too (a replay in the window is timed by the virtual
// clock and paced by the window), but not on the fast one.
int vblank() {
    ++scr().vsyncs;
    monitor::frame();
    bool over = session::vblank();  // on the virtual clock, or fast: no real wait
    if (drv.vsynckind == sim::vsync::refuses) {
        errno = ENOTTY;
        return -1;
    }
    if (simview::on() && simclock::now() != simclock::kind::fast) {
        simview::vblank();
        return 0;
    }
    if (over) return 0;
    if (drv.vsynckind != sim::vsync::waits) return 0;
    if (input::now().sleep != nullptr)  // a page's turn, to the tick
        input::now().sleep(CLOCK_MONOTONIC, TIMER_ABSTIME, simclock::nexttick());
    else
        simclock::sleeptotick();
    return 0;
}

bool refusing() { return drv.vsynckind == sim::vsync::refuses; }

void layout(fb_var_screeninfo &v) {
    bool bgr = monitor::bgr();
    switch (scr().bits) {
    case 8:
        field(v.red, 0, 8), field(v.green, 0, 8), field(v.blue, 0, 8);
        break;
    case 16:
        field(v.red, 11, 5), field(v.green, 5, 6), field(v.blue, 0, 5);
        break;
    default:
        field(v.red, bgr ? 0 : 16, 8), field(v.green, 8, 8), field(v.blue, bgr ? 16 : 0, 8);
        if (scr().bits == 32) field(v.transp, 24, 8);
    }
}

void hide(bool on) {
    init();
    drv.nodevice = on;
}


}  // namespace simfb

namespace sim {

void framebuffer(uint32_t width, uint32_t height, uint32_t bits, uint32_t linelength) {
    drv.initialised = true;
    drv.present = true;
    drv.startw = width;
    drv.starth = height;
    drv.startbits = bits;
    drv.zeroline = drv.fixedrefused = false;
    uint32_t pad = linelength > width * (bits / 8) ? linelength - width * (bits / 8) : 0;
    monitor::screen() = screen{};
    monitor::make(width, height, drv.kind == driver::fixed ? height * drv.pages : height, bits, pad);
}

void driverkind(driver kind, uint32_t pages) {
    simfb::init();
    drv.kind = kind;
    drv.pages = pages;
    drv.reporty = 0;
    if (kind == driver::fixed) setgeometry(drv.startw, drv.starth, drv.starth * pages, drv.startbits);
}

void bgr(bool on) {
    simfb::init();
    monitor::setbgr(on);
}

void ignorepans(bool on) {
    simfb::init();
    drv.ignorepans = on;
}

void vsyncs(vsync kind) {
    simfb::init();
    drv.vsynckind = kind;
}

void windowed(bool on) {
    simfb::init();
    drv.windowed = on;
    drv.reportw = drv.reporth = 0;
}

void noframebuffer() {
    simfb::init();
    drv.present = false;
}

void fbfixed(bool zeroline, bool refused) {
    simfb::init();
    drv.zeroline = zeroline;
    drv.fixedrefused = refused;
}

}  // namespace sim
