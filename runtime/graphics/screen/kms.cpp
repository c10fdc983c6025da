// The display through the kernel's mode setting. The runtime keeps the mode
// the display has (re-timing a monitor blanks it for seconds), makes two
// "dumb" buffers of that size at 32 bits, and the emulated screen presents
// into the one not shown and flips to it: the flip happens on the vertical
// blank, so no frame tears, and its completion event is what the frame's
// wait waits for.
//
// What drivers differ in, and what is done about it:
// - card numbers follow probe order (the Pi 4's display is card1, its 3D
//   engine card0 and render-only): every card is tried, and one without a
//   connected connector skipped;
// - a second flip before the first completes is refused (EBUSY) by real
//   drivers: at most one is pending, and one that is waited out;
// - emulators complete flips at once, with no vertical-blank counter
//   behind them: such events are not trusted for pacing (the runtime's own
//   60 Hz clock is), while events whose counter advances are;
// - events can be lost or flips refused outright: after a few frames'
//   time a flip counts as done, and a driver that refuses flips gets each
//   picture by a mode set of its buffer;
// - the console gets the display back only when the runtime restores the
//   CRTC it found: at the end, and from the fatal signals' handler.
#include "graphics/screen/kms.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/vt.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>

#include "core/core.h"
#include "graphics/screen/display.h"
#include "graphics/screen/drm.h"
#include "graphics/screen/emulate.h"
#include "graphics/screen/vsync.h"
#include "platform/platform.h"

#include <initializer_list>

namespace {

constexpr int cards = 8;          // /dev/dri/card0 to card7
constexpr int maxids = 32;        // CRTCs, connectors and encoders a card lists
constexpr int maxmodes = 128;     // a connector's modes
constexpr int eventwait = 50;     // milliseconds, at least: three frames at 60 Hz
constexpr int lostafter = 2;      // flips whose event never came: ask for none

struct dumb {
    uint32_t handle, fb;
    uint8_t *map;
    uint64_t size;
};

struct card {
    int fd = -1;
    bool taken;
    uint32_t connector, crtc, pipe;  // pipe: the CRTC's index, for the vertical-blank wait
    drm_mode_crtc found;             // the CRTC as found, restored at the end
    drm_mode_modeinfo mode;          // the mode shown
    dumb buffers[2];
    rt::displayshape shape;  // the mode's size at 32 bits, two pages
    int64_t frametime;       // nanoseconds
    uint32_t shown;
    bool pending;    // a flip whose completion has not been read
    bool blanked;
    bool noflips;    // the driver refuses page flips
    bool noevents;   // its flip events do not come
    int64_t flipped; // when a flip without an event was asked (monotonic ns), 0 when none is under way
    bool lostmaster; // another program took the display: nothing shows until master is had again
    int lost;
    bool nodirty;    // it needs no word of changed pixels (ENOSYS)
    uint32_t vt;     // the terminal the program started on, 0 if unknown
    bool away;       // the console shows another one
    uint32_t lastsequence;
    int countedevents;  // events whose vertical-blank counter advanced
    rt::pacing pacing;
};

card kd;
bool failed;  // take() found no card it could have
bool othermaster;  // ... and one of them had a display that another program is master of
bool unconnected;  // ... and one of them had outputs, none of them connected

int request(int fd, unsigned long r, void *arg) {
    return rt::uninterrupted([&] { return pf::ioctl(fd, r, arg); });
}

int request(unsigned long r, void *arg) { return request(kd.fd, r, arg); }

// /dev/dri/card<n> opened, -1 where it cannot be.
int opencard(int n) {
    char path[] = "/dev/dri/card0";
    path[sizeof path - 2] = static_cast<char>('0' + n);
    return rt::uninterrupted([&] { return pf::open(path, O_RDWR | O_CLOEXEC); });
}

// The next vertical blank of the CRTC at index pipe, waited for; 0 when
// the driver answered.
int waitvblank(int fd, uint32_t pipe) {
    drm_wait_vblank w{};
    w.request.type = static_cast<drm_vblank_seq_type>(
        _DRM_VBLANK_RELATIVE | ((pipe << _DRM_VBLANK_HIGH_CRTC_SHIFT) & _DRM_VBLANK_HIGH_CRTC_MASK));
    w.request.sequence = 1;
    return request(fd, DRM_IOCTL_WAIT_VBLANK, &w);
}

template <typename T>
uint64_t pointer(T *p) {
    return reinterpret_cast<uintptr_t>(p);
}

uint32_t atmost(uint32_t n, uint32_t most) { return n < most ? n : most; }

struct resources {
    uint32_t crtcs[maxids], connectors[maxids];
    uint32_t ncrtcs, nconnectors;
};

// The card's CRTCs and connectors; false for a card that has none (a
// render-only one refuses the request).
bool listresources(int fd, resources &res) {
    drm_mode_card_res r{};
    if (request(fd, DRM_IOCTL_MODE_GETRESOURCES, &r) != 0) return false;
    uint32_t fbs[maxids], encoders[maxids];
    drm_mode_card_res l{};
    l.count_crtcs = atmost(r.count_crtcs, maxids);
    l.count_connectors = atmost(r.count_connectors, maxids);
    l.count_fbs = atmost(r.count_fbs, maxids);
    l.count_encoders = atmost(r.count_encoders, maxids);
    l.crtc_id_ptr = pointer(res.crtcs);
    l.connector_id_ptr = pointer(res.connectors);
    l.fb_id_ptr = pointer(fbs);
    l.encoder_id_ptr = pointer(encoders);
    uint32_t c = l.count_crtcs, n = l.count_connectors;
    if (request(fd, DRM_IOCTL_MODE_GETRESOURCES, &l) != 0) return false;
    res.ncrtcs = atmost(c, l.count_crtcs);
    res.nconnectors = atmost(n, l.count_connectors);
    return res.ncrtcs > 0 && res.nconnectors > 0;
}

struct output {
    drm_mode_get_connector info;
    drm_mode_modeinfo modes[maxmodes];
    uint32_t encoders[maxids];
    uint32_t nmodes, nencoders;
};

// A connector, probed (the first request with no room asks the driver to
// read the monitor again); false unless its state is `state`: connected (1),
// or, where none is, unknown (3: an HDMI port without hot-plug detection).
bool probe(int fd, uint32_t id, uint32_t state, output &o) {
    drm_mode_get_connector c{};
    c.connector_id = id;
    if (request(fd, DRM_IOCTL_MODE_GETCONNECTOR, &c) != 0 || c.connection != state) return false;
    // The driver fills the lists only where they fit whole.
    o.info = drm_mode_get_connector{};
    o.info.connector_id = id;
    o.info.count_modes = c.count_modes <= maxmodes ? c.count_modes : 0;
    o.info.count_encoders = c.count_encoders <= maxids ? c.count_encoders : 0;
    o.info.modes_ptr = pointer(o.modes);
    o.info.encoders_ptr = pointer(o.encoders);
    uint32_t m = o.info.count_modes, e = o.info.count_encoders;
    if (request(fd, DRM_IOCTL_MODE_GETCONNECTOR, &o.info) != 0 || o.info.connection != state) return false;
    o.nmodes = o.info.count_modes <= m ? o.info.count_modes : 0;
    o.nencoders = o.info.count_encoders <= e ? o.info.count_encoders : 0;
    return true;
}

int indexof(const resources &res, uint32_t crtc) {
    for (uint32_t i = 0; i < res.ncrtcs; ++i)
        if (res.crtcs[i] == crtc) return static_cast<int>(i);
    return -1;
}

// The CRTC that drives the connector now, else the first its encoders can
// drive; -1 for none.
int crtcfor(int fd, const resources &res, const output &o) {
    drm_mode_get_encoder e{};
    e.encoder_id = o.info.encoder_id;
    if (e.encoder_id != 0 && request(fd, DRM_IOCTL_MODE_GETENCODER, &e) == 0 && e.crtc_id != 0) {
        int i = indexof(res, e.crtc_id);
        if (i >= 0) return i;
    }
    for (uint32_t k = 0; k < o.nencoders; ++k) {
        drm_mode_get_encoder any{};
        any.encoder_id = o.encoders[k];
        if (request(fd, DRM_IOCTL_MODE_GETENCODER, &any) != 0) continue;
        for (uint32_t i = 0; i < res.ncrtcs && i < 32; ++i)
            if (any.possible_crtcs & (1u << i)) return static_cast<int>(i);
    }
    return -1;
}

// The mode the CRTC shows; where it shows none (a monitor that was off, a
// kernel without its console on the display), the one the kernel's command
// line asks for (video=), else the connector's preferred one, else its first.
bool choosemode(const output &o, const drm_mode_crtc &found, drm_mode_modeinfo &mode) {
    if (found.mode_valid && found.mode.hdisplay != 0 && found.mode.vdisplay != 0) {
        mode = found.mode;
        return true;
    }
    static const uint32_t wanted[] = {DRM_MODE_TYPE_USERDEF, DRM_MODE_TYPE_PREFERRED};
    for (uint32_t type : wanted)
        for (uint32_t i = 0; i < o.nmodes; ++i)
            if (o.modes[i].type & type) {
                mode = o.modes[i];
                return true;
            }
    if (o.nmodes == 0) return false;
    mode = o.modes[0];
    return true;
}

// The output, if a CRTC can drive it in a mode: the CRTC's state saved in k.
bool takeoutput(int fd, const resources &res, const output &o, uint32_t c, card &k) {
    int pipe = crtcfor(fd, res, o);
    if (pipe < 0) return false;
    drm_mode_crtc found{};
    found.crtc_id = res.crtcs[pipe];
    if (request(fd, DRM_IOCTL_MODE_GETCRTC, &found) != 0 || !choosemode(o, found, k.mode)) return false;
    k.connector = res.connectors[c];
    k.crtc = found.crtc_id;
    k.pipe = static_cast<uint32_t>(pipe);
    k.found = found;
    return true;
}

// The card's first connected output (else its first of unknown state) and
// a CRTC for it, its state saved in k.
bool findoutput(int fd, card &k = kd) {
    static resources res;
    static output o;
    if (!listresources(fd, res)) return false;
    for (uint32_t state : {1u, 3u})
        for (uint32_t c = 0; c < res.nconnectors; ++c)
            if (probe(fd, res.connectors[c], state, o) && takeoutput(fd, res, o, c, k)) return true;
    unconnected = true;
    return false;
}


void freebuffer(dumb &b) {
    if (b.map != nullptr) pf::munmap(b.map, b.size);
    if (b.fb != 0) request(DRM_IOCTL_MODE_RMFB, &b.fb);
    if (b.handle != 0) {
        drm_mode_destroy_dumb d{};
        d.handle = b.handle;
        request(DRM_IOCTL_MODE_DESTROY_DUMB, &d);
    }
    b = dumb{};
}

// A black buffer of the mode's size; both have the row length of the first.
bool makebuffer(dumb &b) {
    drm_mode_create_dumb c{};
    c.width = kd.mode.hdisplay;
    c.height = kd.mode.vdisplay;
    c.bpp = 32;
    if (request(DRM_IOCTL_MODE_CREATE_DUMB, &c) != 0) return false;
    b.handle = c.handle;
    if (kd.shape.line == 0) kd.shape.line = c.pitch;
    drm_mode_fb_cmd2 f{};
    f.width = c.width;
    f.height = c.height;
    f.pixel_format = DRM_FORMAT_XRGB8888;
    f.handles[0] = c.handle;
    f.pitches[0] = c.pitch;
    drm_mode_map_dumb m{};
    m.handle = c.handle;
    if (c.pitch != kd.shape.line || c.size < uint64_t{c.pitch} * c.height || c.size > UINT32_MAX ||
        request(DRM_IOCTL_MODE_ADDFB2, &f) != 0)
        return false;
    b.fb = f.fb_id;
    if (request(DRM_IOCTL_MODE_MAP_DUMB, &m) != 0) return false;
    void *p = pf::mmap(nullptr, c.size, PROT_READ | PROT_WRITE, MAP_SHARED, kd.fd, static_cast<off_t>(m.offset));
    if (p == MAP_FAILED) return false;
    b.map = static_cast<uint8_t *>(p);
    b.size = c.size;
    memset(b.map, 0, b.size);
    return true;
}

// The CRTC set to show buffer i in the mode, or (i < 0) switched off.
int setcrtc(int i) {
    drm_mode_crtc c{};
    c.crtc_id = kd.crtc;
    if (i >= 0) {
        c.fb_id = kd.buffers[i].fb;
        c.set_connectors_ptr = pointer(&kd.connector);
        c.count_connectors = 1;
        c.mode = kd.mode;
        c.mode_valid = 1;
    }
    return request(DRM_IOCTL_MODE_SETCRTC, &c);
}

// The CRTC as found: the console's own picture where it had one, else off.
void restorecrtc() {
    drm_mode_crtc c = kd.found;
    if (c.fb_id != 0 && c.mode_valid) {
        c.set_connectors_ptr = pointer(&kd.connector);
        c.count_connectors = 1;
    } else {
        c = drm_mode_crtc{};
        c.crtc_id = kd.crtc;
    }
    request(DRM_IOCTL_MODE_SETCRTC, &c);
}

void closecard() {
    for (dumb &b : kd.buffers) freebuffer(b);
    if (kd.fd >= 0) {
        request(DRM_IOCTL_DROP_MASTER, nullptr);
        rt::disownfd(kd.fd);
        pf::close(kd.fd);
    }
    kd = card{};
}

// The terminal on the screen now: the program's own when it takes the
// display (0 where standard input is no virtual terminal).
uint32_t activeterminal() {
    vt_stat st{};
    return request(0, VT_GETSTATE, &st) == 0 ? st.v_active : 0;
}

// The display as the present engine sees it: the mode's size, 0x00RRGGBB
// words, two buffers, never read.
void describe() {
    rt::displayshape &s = kd.shape;
    fb_var_screeninfo &v = s.var;
    v.xres = v.xres_virtual = kd.mode.hdisplay;
    v.yres = kd.mode.vdisplay;
    v.yres_virtual = 2u * kd.mode.vdisplay;
    v.bits_per_pixel = 32;
    v.red = {16, 8, 0};
    v.green = {8, 8, 0};
    v.blue = {0, 8, 0};
    s.bytes = 4;
    s.pages = 2;
    s.known = s.uncached = true;
}

bool takecard(int fd) {
    kd.fd = fd;
    rt::ownfd(fd);
    if (!findoutput(fd)) return false;
    if (request(DRM_IOCTL_SET_MASTER, nullptr) != 0) {
        othermaster = othermaster || errno == EBUSY;
        return false;
    }
    if (!makebuffer(kd.buffers[0]) || !makebuffer(kd.buffers[1]) || setcrtc(0) != 0) return false;
    describe();
    kd.frametime = rt::frameof(kd.mode.clock, kd.mode.htotal, kd.mode.vtotal);
    kd.vt = activeterminal();
    kd.taken = true;
    return true;
}

// The events waiting on the card, read: 1 when a flip's completion came,
// 0 for others only, -1 when nothing could be read.
int readevents() {
    alignas(8) uint8_t buf[1024];
    ssize_t n = rt::uninterrupted([&] { return pf::read(kd.fd, buf, sizeof buf); });
    int flipped = n > 0 ? 0 : -1;
    for (ssize_t at = 0; n > 0 && at + static_cast<ssize_t>(sizeof(drm_event)) <= n;) {
        drm_event e;
        memcpy(&e, buf + at, sizeof e);
        if (e.length < sizeof e) break;
        if (e.type == DRM_EVENT_FLIP_COMPLETE && at + static_cast<ssize_t>(sizeof(drm_event_vblank)) <= n) {
            drm_event_vblank v;
            memcpy(&v, buf + at, sizeof v);
            // A counter that moves on is a display's vertical blank; an
            // emulator's events carry none.
            if (v.sequence != 0 && kd.lastsequence != 0 && v.sequence > kd.lastsequence && kd.countedevents < 2)
                ++kd.countedevents;
            kd.lastsequence = v.sequence;
            flipped = 1;
        }
        at += e.length;
    }
    return flipped;
}

// The driver told the CRTC's picture changed, where it wants telling.
void dirty(uint32_t i) {
    if (kd.nodirty) return;
    drm_mode_fb_dirty_cmd d{};
    d.fb_id = kd.buffers[i].fb;
    if (request(DRM_IOCTL_MODE_DIRTYFB, &d) != 0 && (errno == ENOSYS || errno == EOPNOTSUPP)) kd.nodirty = true;
}

// Three frames' time, and never less than 50 ms: a display at 24 or 30 Hz
// (a television, 4K at 30 on a Pi 4) completes a flip within that too.
int eventtimeout() {
    int64_t ms = 3 * kd.frametime / 1000000;
    return ms > eventwait ? static_cast<int>(ms) : eventwait;
}

// A flip asked without an event is done by the next vertical blank: until
// a frame's time has passed, the buffer it left may still be scanned out.
void waitunflipped() {
    if (kd.flipped == 0) return;
    int64_t until = kd.flipped + kd.frametime;
    kd.flipped = 0;
    if (rt::monotonic() < until) rt::sleepuntil(until);
}

// Returns once no flip is pending (its completion read, or given up after
// a few frames' time): the buffer not shown can be written.
void settle() {
    waitunflipped();
    pollfd p{};
    p.fd = kd.fd;
    p.events = POLLIN;
    while (kd.pending) {
        int n = pf::poll(&p, 1, eventtimeout());
        if (n < 0 && errno == EINTR) continue;
        int got = n > 0 ? readevents() : -1;
        if (got == 0) continue;  // another kind of event: the flip's is still to come
        kd.pending = false;
        if (got > 0) {
            kd.lost = 0;
        } else if (n == 0 && ++kd.lost >= lostafter) {
            kd.noevents = true;  // given up on: flips are asked without events from now on
        }
    }
}

// What became of a request to show a buffer: shown, to be asked again at
// the next frame, or to be shown by a mode set instead.
enum class shown { yes, later, bymodeset };

// Another program took the display (a logind or seatd session switch, a
// compositor started meanwhile): said once; each later frame asks for it
// again, and shows the picture once it is had.
void lose() {
    if (kd.lostmaster) return;
    kd.lostmaster = true;
    static const char said[] = "pirt: another program took the display: nothing is shown until it is given back\n";
    (void)pf::write(2, said, sizeof said - 1);
}

bool regain() {
    if (!kd.lostmaster) return true;
    if (request(DRM_IOCTL_SET_MASTER, nullptr) != 0) return false;
    kd.lostmaster = false;
    return true;
}

// A failed flip: refused for good only by a driver that cannot flip
// (EINVAL, EOPNOTSUPP: shown by mode sets from then on); memory or
// bandwidth short for the moment (ENOSPC, ENOMEM) and anything else is
// asked again at the next frame.
shown flipfailed(int err) {
    if (err == EACCES) {
        lose();
        return shown::later;
    }
    if (err == EINVAL || err == EOPNOTSUPP) {
        kd.noflips = true;
        return shown::bymodeset;
    }
    return shown::later;
}

shown flip(uint32_t i) {
    drm_mode_crtc_page_flip f{};
    f.crtc_id = kd.crtc;
    f.fb_id = kd.buffers[i].fb;
    f.flags = kd.noevents ? 0 : DRM_MODE_PAGE_FLIP_EVENT;
    f.user_data = i;
    int r = request(DRM_IOCTL_MODE_PAGE_FLIP, &f);
    if (r != 0 && errno == EBUSY) {
        // A flip of the driver's own still under way (or one whose event
        // was given up): one more frame's time for it.
        kd.pending = !kd.noevents;
        settle();
        r = request(DRM_IOCTL_MODE_PAGE_FLIP, &f);
    }
    if (r == 0) {
        kd.pending = !kd.noevents;
        if (kd.noevents) kd.flipped = rt::monotonic();
        return shown::yes;
    }
    // Still busy a frame on: a flip whose event never comes; the mode set
    // waits it out.
    return errno == EBUSY ? shown::bymodeset : flipfailed(errno);
}

// Buffer i on the CRTC by a mode set, and the driver told.
shown setcrtcto(uint32_t i) {
    if (setcrtc(static_cast<int>(i)) != 0) {
        if (errno == EACCES) lose();
        return shown::later;
    }
    dirty(i);
    return shown::yes;
}

// Whether the console shows another terminal now.
bool lookaway() {
    if (kd.vt == 0) return false;
    uint32_t now = activeterminal();
    bool was = kd.away;
    kd.away = kd.shape.away = now != 0 && now != kd.vt;
    // Back on the program's terminal, whose display the console took over
    // meanwhile: the program's picture again (black while blanked).
    if (was && !kd.away) {
        settle();
        uint32_t b = kd.blanked ? kd.shape.showing : kd.shown;
        setcrtc(static_cast<int>(b));
        dirty(b);
    }
    return kd.away;
}

// ---- the card as a display (display.h) ------------------------------------

// The display keeps its mode: every mode is drawn in the runtime's memory
// and presented.
rt::modeanswer setmode(uint32_t, uint32_t, uint32_t) { return {false, false, false}; }

const rt::displayshape &shape() { return kd.shape; }

bool openpages() { return kd.taken; }  // its buffers were made as it was taken

// Mapped write only: the mapping is uncached on a Pi.
uint8_t *page(uint32_t i) { return kd.buffers[i & 1].map; }

// Buffer i on the display: by a page flip on the vertical blank, or at once
// by a mode set where the driver flips no pages.
shown put(uint32_t i) {
    bool had = !kd.lostmaster;
    if (!regain()) return shown::later;
    shown r = !kd.noflips && had ? flip(i) : shown::bymodeset;
    return r == shown::bymodeset ? setcrtcto(i) : r;  // (back from a lost master: the mode set again)
}

// Buffer i shown. Nothing is shown while the console is on another
// terminal or the display is blanked; coming back shows the buffer again.
// A buffer that could not be shown stays the one not shown: the next
// present draws into it again and asks again. While blanked the black
// buffer stays on the display (and the one presents draw into): the
// picture shown last is recorded for the unblank.
void show(uint32_t i) {
    if (!kd.taken) return;
    i &= 1;
    if (lookaway() || kd.blanked) {
        kd.shown = i;  // shown on the way back
        if (!kd.blanked) kd.shape.showing = i;
        return;
    }
    settle();
    if (put(i) == shown::yes) kd.shown = kd.shape.showing = i;
}

void endpresents() {}

// The last flip completed, and paced to the display's frames, or to the
// runtime's own 60 Hz clock where the driver's timing cannot be trusted.
// With the presents held: a tick's present would flip and read the card's
// events in the middle of the wait's own.
void waitframe() {
    if (!kd.taken) return;
    rt::holdpresents hold;
    int64_t before = rt::monotonic();
    // Not asked while the console shows another terminal: its display's
    // blank is not the program's frame, and the clock paces (once).
    bool answered = !kd.away && waitvblank(kd.fd, kd.pipe) == 0;
    bool flipping = kd.pending;
    settle();
    // A completion that a display's counter stamped is the frame's end too.
    rt::afterwait(kd.pacing, answered || (flipping && kd.countedevents >= 2), before, kd.frametime);
}

// Blanked, the display shows a black buffer (the one not shown, cleared)
// and keeps its signal: a television switched off at the CRTC loses it for
// seconds, and a monitor may go to sleep. The unblank shows the picture
// presented meanwhile.
void blank(bool on) {
    if (!kd.taken || on == kd.blanked) return;
    rt::holdpresents hold;
    settle();
    bool away = lookaway();
    kd.blanked = on;
    uint32_t b = on ? 1 - kd.shown : kd.shown;
    if (on) memset(kd.buffers[b].map, 0, kd.buffers[b].size);
    kd.shape.showing = b;
    if (!away) put(b);
}

bool palette(uint32_t, uint32_t) { return false; }  // 0x00RRGGBB words: no registers

// The display as it was found, the buffers freed, master dropped, the card
// closed: the text console shows again.
void giveback() {
    if (!kd.taken) return;
    settle();
    restorecrtc();
    closecard();
}

void rescue() {
    if (!kd.taken) return;
    restorecrtc();
    pf::ioctl(kd.fd, DRM_IOCTL_DROP_MASTER, nullptr);
    for (dumb &b : kd.buffers)
        if (b.map != nullptr) pf::munmap(b.map, b.size);
    rt::disownfd(kd.fd);
    pf::close(kd.fd);
    // Nothing of it is left to give back: no later reset may unmap or close
    // what these numbers and addresses come to name.
    kd = card{};
}

}  // namespace

namespace rt {

// The functions above by the names of their operations (the file's own:
// the namespace's have the same names).
const displayops carddisplay = {
    .name = "card",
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

namespace rt::kms {

bool take() {
    if (kd.taken) return true;
    if (failed) return false;  // probing a card reads the monitor again: once a run
    othermaster = unconnected = false;
    for (int n = 0; n < cards; ++n) {
        int fd = opencard(n);
        if (fd < 0) continue;
        if (takecard(fd)) return true;
        closecard();  // closes fd
    }
    failed = true;
    // An HDMI port without hot-plug detection (some monitors and switches)
    // reads as disconnected: the kernel can be told it is connected.
    if (unconnected && !othermaster) {
        static const char said[] =
            "pirt: the display card has no display connected; where one is, but its HDMI port reads as "
            "disconnected, add video=HDMI-A-1:1920x1080@60D (its mode, D for connected) to the kernel's command "
            "line (cmdline.txt)\n";
        (void)pf::write(2, said, sizeof said - 1);
    }
    return false;
}

bool taken() { return kd.taken; }

bool held() { return !kd.taken && othermaster; }

// The card behind /dev/fb0, watched for its vertical blank only: opened,
// its output found, and master given up at once (the first opener of a card
// is made master, and the kernel shows /dev/fb0 only while no program is).
namespace {

struct watched {
    int fd = -1;
    bool looked, refused;
    uint32_t pipe;
    int64_t frametime;
    rt::pacing paced;
};
watched watch;

bool watchcard() {
    if (watch.looked) return watch.fd >= 0;
    watch.looked = true;
    for (int n = 0; n < cards && watch.fd < 0; ++n) {
        int fd = opencard(n);
        if (fd < 0) continue;
        card k{};
        if (findoutput(fd, k) && k.found.mode_valid) {
            request(fd, DRM_IOCTL_DROP_MASTER, nullptr);
            ownfd(fd);
            watch.fd = fd;
            watch.pipe = k.pipe;
            watch.frametime = frameof(k.mode.clock, k.mode.htotal, k.mode.vtotal);
        } else {
            pf::close(fd);
        }
    }
    return watch.fd >= 0;
}

}  // namespace

bool waitblank() {
    if (watch.refused || !watchcard()) return false;
    int64_t before = monotonic();
    if (waitvblank(watch.fd, watch.pipe) != 0) {
        watch.refused = true;  // the driver has no such request: the framebuffer's own wait, or the clock
        return false;
    }
    afterwait(watch.paced, true, before, watch.frametime);
    return true;
}

bool console() { return kd.found.fb_id != 0 && kd.found.mode_valid; }

void reset() {
    giveback();
    failed = othermaster = unconnected = false;
    if (watch.fd >= 0) {
        disownfd(watch.fd);
        pf::close(watch.fd);
    }
    watch = watched{};
}

}  // namespace rt::kms
