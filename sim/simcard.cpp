// The simulated display card /dev/dri/cardN: one connector, one encoder and
// one CRTC, answering the mode-setting requests the runtime makes as the
// kernel does, with the ways real drivers differ chosen by a test (flip
// events at once, at the next vertical blank or never; master held by
// another process; render-only cards first; the console on another
// terminal). What the CRTC shows goes to the simulated screen (monitor.h),
// so that pictures, the viewer and the golden tests see it.
#include "simcard.h"

#include <errno.h>
#include <linux/vt.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include "graphics/screen/drm.h"
#include "clock.h"
#include "memfile.h"
#include "monitor.h"
#include "settings.h"
#include "sim.h"
#include "simfb.h"
#include "simview.h"

namespace {

constexpr uint32_t connectorid = 40, encoderid = 41, crtcid = 42, consolefb = 1, firstfb = 100;
constexpr int maxbuffers = 8;

struct buffer {
    bool used;
    uint32_t width, height, pitch, fb;
    uint64_t offset, size;
};

struct cardstate {
    bool on = false;
    bool fbdev = false;            // the kernel's emulation: /dev/fb0 over this card
    int renderonly = 0;            // cards without a display before this one
    sim::flips flipkind = sim::flips::atonce;
    bool othermaster = false;      // another process holds master
    uint32_t connection = 1;       // connected; 2 disconnected, 3 unknown
    int fd = -1;                   // the memory file behind every open
    uint64_t used = 0;             // its bytes given to buffers
    buffer buffers[maxbuffers];
    uint32_t width = 0, height = 0;  // the preferred mode
    bool crtcon = false;
    uint32_t crtcfb = 0;           // the framebuffer the CRTC shows
    drm_mode_modeinfo crtcmode{};
    bool pending = false;          // a flip whose event is still to be read
    int64_t due = 0;               // when it is (nanoseconds of the clock)
    uint32_t pendingfb = 0;
    uint64_t userdata = 0;
    uint32_t sequence = 0;
    uint32_t vt = 1;               // the terminal the console shows
    bool unscanned = false;        // the CRTC shows a picture the screen does not have yet
    sim::kmsrecord rec{};
};

cardstate card;

int fail(int err) {
    errno = err;
    return -1;
}

drm_mode_modeinfo modeof(uint32_t w, uint32_t h, bool preferred) {
    drm_mode_modeinfo m{};
    m.hdisplay = static_cast<uint16_t>(w);
    m.vdisplay = static_cast<uint16_t>(h);
    m.htotal = static_cast<uint16_t>(w + 160);
    m.vtotal = static_cast<uint16_t>(h + 45);
    m.clock = static_cast<uint32_t>(uint64_t{m.htotal} * m.vtotal * 60 / 1000);  // 60 Hz
    m.vrefresh = 60;
    m.type = DRM_MODE_TYPE_DRIVER | (preferred ? DRM_MODE_TYPE_PREFERRED : 0);
    snprintf(m.name, sizeof m.name, "%ux%u", w, h);
    return m;
}

buffer *byfb(uint32_t fb) {
    for (buffer &b : card.buffers)
        if (b.used && b.fb == fb) return &b;
    return nullptr;
}

buffer *byhandle(uint32_t handle) {
    return handle >= 1 && handle <= maxbuffers && card.buffers[handle - 1].used ? &card.buffers[handle - 1] : nullptr;
}

// The CRTC's picture onto the simulated screen, when someone looks at it:
// a viewer at once, the pictures and the tests when they read the screen
// (a copy at every flip would be most of what a flip costs here).
void scannow() {
    card.unscanned = false;
    if (card.vt != 1) return;  // the console shows another terminal
    buffer *b = byfb(card.crtcfb);
    if (!card.crtcon || b == nullptr) return;
    void *m = memfile::map(card.fd, b->size, b->offset);
    if (m == MAP_FAILED) return;
    monitor::scanout(static_cast<uint8_t *>(m), b->width, b->height, b->pitch);
    memfile::unmap(m, b->size);
}

void scan() {
    card.unscanned = true;
    if (simview::on()) scannow();
}

template <typename T>
T *at(uint64_t p) {
    return reinterpret_cast<T *>(static_cast<uintptr_t>(p));
}

int getresources(drm_mode_card_res &r) {
    const uint32_t crtcs[] = {crtcid}, connectors[] = {connectorid}, encoders[] = {encoderid};
    if (r.count_crtcs >= 1) *at<uint32_t>(r.crtc_id_ptr) = crtcs[0];
    if (r.count_connectors >= 1) *at<uint32_t>(r.connector_id_ptr) = connectors[0];
    if (r.count_encoders >= 1) *at<uint32_t>(r.encoder_id_ptr) = encoders[0];
    r.count_crtcs = r.count_connectors = r.count_encoders = 1;
    r.count_fbs = 0;
    r.min_width = r.min_height = 1;
    r.max_width = r.max_height = 8192;
    return 0;
}

int getconnector(drm_mode_get_connector &c) {
    if (c.connector_id != connectorid) return fail(ENOENT);
    const drm_mode_modeinfo modes[] = {modeof(card.width, card.height, true), modeof(640, 480, false)};
    uint32_t n = card.connection != 2 ? 2 : 0;
    if (c.count_modes >= n && n != 0) memcpy(at<drm_mode_modeinfo>(c.modes_ptr), modes, sizeof modes);
    if (c.count_encoders >= 1) *at<uint32_t>(c.encoders_ptr) = encoderid;
    c.count_modes = n;
    c.count_encoders = 1;
    c.count_props = 0;
    c.encoder_id = card.crtcon ? encoderid : 0;
    c.connection = card.connection;
    c.connector_type = DRM_MODE_CONNECTOR_HDMIA;
    return 0;
}

int getencoder(drm_mode_get_encoder &e) {
    if (e.encoder_id != encoderid) return fail(ENOENT);
    e.crtc_id = card.crtcon ? crtcid : 0;
    e.possible_crtcs = 1;
    return 0;
}

int getcrtc(drm_mode_crtc &c) {
    if (c.crtc_id != crtcid) return fail(ENOENT);
    c.fb_id = card.crtcon ? card.crtcfb : 0;
    c.x = c.y = 0;
    c.mode_valid = card.crtcon ? 1 : 0;
    c.mode = card.crtcon ? card.crtcmode : drm_mode_modeinfo{};
    return 0;
}

int setcrtc(const drm_mode_crtc &c) {
    if (!card.rec.master) return fail(EACCES);
    if (c.crtc_id != crtcid) return fail(ENOENT);
    if (card.vt != 1) ++card.rec.whileaway;
    ++card.rec.setcrtcs;
    buffer *b = byfb(c.fb_id);
    bool console = c.fb_id == consolefb && card.fbdev;
    if (c.fb_id != 0 && ((b == nullptr && !console) || !c.mode_valid || c.count_connectors != 1)) return fail(EINVAL);
    if (b != nullptr && (b->width < c.mode.hdisplay || b->height < c.mode.vdisplay)) return fail(ENOSPC);
    // What the CRTC showed until now reaches the screen before it changes.
    if (card.unscanned) scannow();
    if (c.fb_id == 0) {  // off
        card.crtcon = false;
        card.crtcfb = 0;
        card.rec.crtcon = false;
        if (card.rec.taken) monitor::turnoff();
        return 0;
    }
    card.crtcon = card.rec.crtcon = true;
    card.crtcfb = c.fb_id;
    card.crtcmode = c.mode;
    card.rec.shownfb = c.fb_id;
    if (console) {
        card.rec.restored = true;
        monitor::giveback();
    } else {
        card.rec.taken = true;
        scan();
    }
    return 0;
}

int createdumb(drm_mode_create_dumb &c) {
    if (c.width == 0 || c.height == 0 || c.bpp != 32) return fail(EINVAL);
    for (int i = 0; i < maxbuffers; ++i) {
        buffer &b = card.buffers[i];
        if (b.used) continue;
        b = buffer{true, c.width, c.height, c.width * 4, 0, card.used, uint64_t{c.width} * 4 * c.height};
        uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
        card.used += (b.size + page - 1) / page * page;
        if (!memfile::grow(card.fd, card.used)) return fail(ENOMEM);
        c.handle = static_cast<uint32_t>(i + 1);
        c.pitch = b.pitch;
        c.size = b.size;
        ++card.rec.buffers;
        return 0;
    }
    return fail(ENOMEM);
}

int addfb(drm_mode_fb_cmd2 &f) {
    buffer *b = byhandle(f.handles[0]);
    if (b == nullptr || f.pixel_format != DRM_FORMAT_XRGB8888 || f.pitches[0] != b->pitch || f.width > b->width ||
        f.height > b->height)
        return fail(EINVAL);
    b->fb = f.fb_id = firstfb + f.handles[0];
    return 0;
}

int rmfb(uint32_t fb) {
    buffer *b = byfb(fb);
    if (b == nullptr) return fail(ENOENT);
    b->fb = 0;
    if (card.crtcfb == fb) card.crtcon = card.rec.crtcon = false;  // the kernel switches off what it showed
    return 0;
}

int destroydumb(uint32_t handle) {
    buffer *b = byhandle(handle);
    if (b == nullptr) return fail(ENOENT);
    b->used = false;
    --card.rec.buffers;
    return 0;
}

int pageflip(const drm_mode_crtc_page_flip &f) {
    if (!card.rec.master) return fail(EACCES);
    if (!card.crtcon || f.crtc_id != crtcid || byfb(f.fb_id) == nullptr) return fail(EINVAL);
    if (f.flags & DRM_MODE_PAGE_FLIP_ASYNC) return fail(EINVAL);  // tears: never asked for
    if (card.pending && card.flipkind != sim::flips::atonce) {
        ++card.rec.busy;
        return fail(EBUSY);
    }
    if (card.vt != 1) ++card.rec.whileaway;
    ++card.rec.flips;
    card.crtcfb = card.rec.shownfb = f.fb_id;
    scan();
    if (f.flags & DRM_MODE_PAGE_FLIP_EVENT) {
        card.pending = true;
        card.userdata = f.user_data;
        int64_t now = simclock::elapsed();
        card.due = card.flipkind == sim::flips::late ? (now / simclock::frametime + 1) * simclock::frametime : now;
    }
    return 0;
}

// A frame's wait makes the wait's picture. A request from a descriptor
// that is not master (one that watches the display /dev/fb0 shows) on a
// driver without a vertical blank makes none: the framebuffer's own wait
// follows it in the same frame, and takes it.
int waitvblank(drm_wait_vblank &w) {
    if (!card.rec.master && simfb::refusing()) return fail(EOPNOTSUPP);
    int r = simfb::vblank();
    if (r != 0) return fail(EOPNOTSUPP);  // as emulators' drivers answer it
    if (!card.crtcon) return fail(EINVAL);
    w.reply.sequence = ++card.sequence;
    return 0;
}

bool eventready() {
    return card.pending && card.flipkind != sim::flips::never && simclock::elapsed() >= card.due;
}

void clear() {
    if (card.fd >= 0) close(card.fd);
    card = cardstate{};
}

void configure(bool on, bool fbdev) {
    card.on = on;
    card.fbdev = fbdev;
    simfb::hide(on && !fbdev);
    if (on) {
        // The display in the start-up mode, showing the console where the
        // kernel's emulation draws one.
        const sim::screen &s = sim::fb();
        card.width = s.xres;
        card.height = s.yres;
        card.crtcon = fbdev;
        card.crtcfb = fbdev ? consolefb : 0;
        card.crtcmode = modeof(s.xres, s.yres, true);
        if (fbdev) sim::driverkind(sim::driver::fixed, 2);
    }
}

}  // namespace

namespace sim {

void kms(bool on, bool fbdev) {
    clear();
    configure(on, fbdev);
}

void kmscards(int renderonly) { card.renderonly = renderonly; }
void kmsflips(flips kind) { card.flipkind = kind; }
void kmsmaster(bool taken) { card.othermaster = taken; }
void kmssteal() {
    card.othermaster = true;
    card.rec.master = false;
}
void kmsconnection(uint32_t state) { card.connection = state; }

void vtswitch(uint32_t vt) {
    bool leaving = card.vt == 1 && vt != 1, back = card.vt != 1 && vt == 1;
    card.vt = vt;
    // The other terminal's console takes the CRTC (the runtime stays master).
    if (leaving && card.unscanned) scannow();
    if (leaving && card.fbdev && card.rec.taken) {
        card.crtcfb = consolefb;
        monitor::giveback();
    }
    (void)back;  // the console keeps the display until the program shows its picture again
}

const kmsrecord &kmsstate() { return card.rec; }

}  // namespace sim

namespace {

int cardioctl(int, unsigned long request, void *arg) {
    switch (request) {
    case DRM_IOCTL_SET_MASTER:
        if (card.othermaster) return fail(EBUSY);
        card.rec.master = true;
        return 0;
    case DRM_IOCTL_DROP_MASTER:
        card.rec.master = false;
        return 0;
    case DRM_IOCTL_MODE_GETRESOURCES:
        return getresources(*static_cast<drm_mode_card_res *>(arg));
    case DRM_IOCTL_MODE_GETCONNECTOR:
        return getconnector(*static_cast<drm_mode_get_connector *>(arg));
    case DRM_IOCTL_MODE_GETENCODER:
        return getencoder(*static_cast<drm_mode_get_encoder *>(arg));
    case DRM_IOCTL_MODE_GETCRTC:
        return getcrtc(*static_cast<drm_mode_crtc *>(arg));
    case DRM_IOCTL_MODE_SETCRTC:
        return setcrtc(*static_cast<const drm_mode_crtc *>(arg));
    case DRM_IOCTL_MODE_CREATE_DUMB:
        return createdumb(*static_cast<drm_mode_create_dumb *>(arg));
    case DRM_IOCTL_MODE_MAP_DUMB: {
        auto *m = static_cast<drm_mode_map_dumb *>(arg);
        buffer *b = byhandle(m->handle);
        if (b == nullptr) return fail(ENOENT);
        m->offset = b->offset;
        return 0;
    }
    case DRM_IOCTL_MODE_DESTROY_DUMB:
        return destroydumb(static_cast<drm_mode_destroy_dumb *>(arg)->handle);
    case DRM_IOCTL_MODE_ADDFB2:
        return addfb(*static_cast<drm_mode_fb_cmd2 *>(arg));
    case DRM_IOCTL_MODE_RMFB:
        return rmfb(*static_cast<uint32_t *>(arg));
    case DRM_IOCTL_MODE_PAGE_FLIP:
        return pageflip(*static_cast<const drm_mode_crtc_page_flip *>(arg));
    case DRM_IOCTL_MODE_DIRTYFB:
        ++card.rec.dirties;
        return 0;
    case DRM_IOCTL_WAIT_VBLANK:
        return waitvblank(*static_cast<drm_wait_vblank *>(arg));
    }
    return fail(EINVAL);
}

ssize_t cardread(int, void *buf, size_t n) {
    if (!eventready()) return fail(EAGAIN);
    drm_event_vblank v{};
    v.base.type = DRM_EVENT_FLIP_COMPLETE;
    v.base.length = sizeof v;
    v.user_data = card.userdata;
    v.crtc_id = crtcid;
    // A display's counter moves on at every frame; an emulator's stays 0.
    if (card.flipkind == sim::flips::late) v.sequence = static_cast<uint32_t>(card.due / simclock::frametime);
    if (n < sizeof v) return fail(EINVAL);
    memcpy(buf, &v, sizeof v);
    card.pending = false;
    ++card.rec.events;
    return sizeof v;
}

// 1 when an event can be read, after waiting up to timeout ms for it.
int waitevent(int timeout) {
    if (eventready()) return 1;
    bool coming = card.pending && card.flipkind != sim::flips::never;
    int64_t until = simclock::elapsed() + int64_t{timeout} * 1000000;
    if (coming && card.due <= until) {
        simclock::reach(card.due);
        return 1;
    }
    simclock::reach(until);
    return 0;
}

// The runtime polls the card alone, for its next event.
int cardpoll(struct pollfd *fds, nfds_t n, int timeout) {
    if (n != 1) return ::poll(fds, n, timeout);
    int r = waitevent(timeout);
    fds[0].revents = r > 0 ? POLLIN : 0;
    return r;
}

}  // namespace

namespace simcard {

const device::ops ops = {"card", cardread, nullptr, cardioctl, cardpoll, nullptr};

void reset() {
    clear();
    const settings::record &set = settings::get();
    if (set.card) configure(true, set.cardfbdev);
}

int open(const char *path) {
    int n;
    if (sscanf(path, "/dev/dri/card%d", &n) != 1) return -2;
    if (!card.on || n < 0 || n > card.renderonly) return fail(ENOENT);
    if (card.fd < 0) card.fd = memfile::make("card");
    if (card.fd < 0) return -1;
    int fd = memfile::another(card.fd);
    if (fd >= 0 && n < card.renderonly) {
        // A render-only card: a descriptor the requests refuse.
        close(fd);
        fd = memfile::make("render");
    }
    if (fd >= 0 && n == card.renderonly) {
        ++card.rec.opens;
        device::attach(fd, &ops);
    }
    return fd;
}

int memfd() { return card.fd; }

void flush() {
    if (card.unscanned) scannow();
}

int terminalstate(void *arg) {
    if (!card.on) return fail(ENOTTY);
    auto *st = static_cast<vt_stat *>(arg);
    *st = vt_stat{};
    st->v_active = static_cast<unsigned short>(card.vt);
    return 0;
}

}  // namespace simcard
