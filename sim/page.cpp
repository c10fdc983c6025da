// The simulated platform in a web page (page.h), and what the page calls:
// pirtweb_picture and pirtweb_pixels for the screen as RGBA, pirtweb_key
// for a key going down or up, pirtweb_pointer for where the page's pointer
// is over the screen and its buttons, pirtweb_start before the program.
#include "page.h"

#include <emscripten.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include <pirt.h>

#include "clock.h"
#include "graphics/screen/emulate.h"
#include "keymap.h"
#include "monitor.h"
#include "script.h"
#include "sim.h"

namespace {

constexpr int64_t ms = 1000000;

// ---- the page's turns -------------------------------------------------------

int64_t lastturn;    // when the program last resumed after a turn (the system's monotonic clock)
bool turning;        // a turn, or the timer's handler after one, is under way
sighandler_t alarm;  // the program's SIGALRM handler
int64_t alarmat;     // when the one-shot timer is due, 0 when off

// The page's turn: its events are handled and its frame drawn, and the
// program goes on after `after` nanoseconds (0: at once after them).
void turn(int64_t after) {
    turning = true;
    emscripten_sleep(static_cast<unsigned>(after / ms));
    lastturn = simclock::monotonic();
    if (alarmat != 0 && lastturn >= alarmat && alarm != SIG_DFL && alarm != SIG_IGN && alarm != nullptr) {
        alarmat = 0;  // one-shot: the handler arms it again
        alarm(SIGALRM);
    }
    turning = false;
}

// A poll: a turn when the program has run 15 ms without one.
void breathe() {
    if (!turning && simclock::monotonic() - lastturn > 15 * ms) turn(0);
}

// In turns of at most a frame, so that the timer's presents keep coming.
void sleep(clockid_t clock, int flags, const timespec &until) {
    int64_t end = simclock::monotonic() + simclock::left(clock, flags, until);
    do {
        int64_t left = end - simclock::monotonic();
        turn(left > simclock::frametime ? simclock::frametime : left > 0 ? left : 0);
    } while (simclock::monotonic() < end);
}

void timer(sighandler_t handler, const struct itimerval *value) {
    if (handler != nullptr) alarm = handler;
    if (value != nullptr) {
        int64_t ns = (int64_t{value->it_value.tv_sec} * 1000000 + value->it_value.tv_usec) * 1000;
        alarmat = ns > 0 ? simclock::monotonic() + ns : 0;
    }
}

// ---- the console's bytes ----------------------------------------------------

constexpr size_t queued = 4096;
uint8_t typed[queued];  // typed and not yet read
size_t head, tail;

void type(const char *bytes, size_t n) {
    for (size_t i = 0; i < n && tail - head < queued; ++i) typed[tail++ % queued] = static_cast<uint8_t>(bytes[i]);
}

ssize_t read(void *buf, size_t n) {
    while (head == tail) turn(10 * ms);
    size_t k = 0;
    for (; k < n && head != tail; ++k) static_cast<uint8_t *>(buf)[k] = typed[head++ % queued];
    return static_cast<ssize_t>(k);
}

int waiting() {
    if (head == tail) breathe();
    return static_cast<int>(tail - head);
}

// ---- the mouse --------------------------------------------------------------

// The packets not yet read, with the move each carries, and the sum of
// those moves: where the runtime's pointer will be once it has read them.
struct packet {
    uint8_t bytes[3];
    int dx, dy;
    bool press;  // its buttons are not those of the packet before it
};
constexpr size_t mostpackets = 256;  // as a kernel's buffer, a full queue drops what comes
struct {
    packet q[mostpackets];
    size_t first, end;  // the queue's packets, counted from the start
    size_t read;        // bytes of the first packet already read
    int dx, dy;         // the sum of the moves queued
    int buttons;        // the buttons of the last packet queued
} mice;

// The first packet of a move carries its change of buttons, if any.
bool queuepacket(const uint8_t bytes[3], int dx, int dy, void *press) {
    if (mice.end - mice.first == mostpackets) return false;
    bool &first = *static_cast<bool *>(press);
    mice.q[mice.end++ % mostpackets] = {{bytes[0], bytes[1], bytes[2]}, dx, dy, first};
    first = false;
    mice.dx += dx, mice.dy += dy;
    return true;
}

// A move with these buttons. One that changes no button is merged into the
// last packet queued where that too changed none and none of it has been
// read, so that a program that reads a packet a frame is not left behind by
// a page that reports more often; a press or a release stays where it was.
void move(int dx, int dy, int buttons) {
    bool press = buttons != mice.buttons;
    if (!press && mice.end != mice.first && (mice.end - 1 != mice.first || mice.read == 0)) {
        const packet &last = mice.q[(mice.end - 1) % mostpackets];
        if (!last.press) {
            dx += last.dx, dy += last.dy;
            mice.dx -= last.dx, mice.dy -= last.dy;
            --mice.end;
        }
    }
    mice.buttons = buttons;
    script::packets(dx, dy, buttons, queuepacket, &press);
}

// The packets' bytes as the device gives them, never waited for.
ssize_t readmice(void *buf, size_t n) {
    if (mice.first == mice.end) {
        errno = EAGAIN;
        return -1;
    }
    size_t k = 0;
    uint8_t *out = static_cast<uint8_t *>(buf);
    while (k < n && mice.first != mice.end) {
        const packet &p = mice.q[mice.first % mostpackets];
        out[k++] = p.bytes[mice.read++];
        if (mice.read == 3) {
            mice.dx -= p.dx, mice.dy -= p.dy;
            mice.read = 0;
            ++mice.first;
        }
    }
    return static_cast<ssize_t>(k);
}

int32_t clampto(int64_t v, int32_t size) { return v < 0 ? 0 : v >= size ? size - 1 : static_cast<int32_t>(v); }

// ---- the picture ------------------------------------------------------------

// The last picture handed to the page, RGBA: as large as the largest mode
// yet, not larger.
struct {
    uint32_t *px;
    size_t room;
    bool modeset;  // the start-up mode's pages have gone: the program set a mode of its own
} picture;

bool fit(size_t n) {
    if (n <= picture.room) return true;
    void *p = realloc(picture.px, n * 4);
    if (p == nullptr) return false;
    picture.px = static_cast<uint32_t *>(p);
    picture.room = n;
    return true;
}

// 0xRRGGBB values made the bytes R, G, B and an opaque alpha, in place.
void torgba(size_t n) {
    for (size_t i = 0; i < n; ++i) {
        uint32_t c = picture.px[i];
        picture.px[i] = 0xFF000000 | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
    }
}

}  // namespace

namespace page {

const input::source input = {.name = "page",
                             .read = read,
                             .waiting = waiting,
                             .readmice = readmice,
                             .sleep = sleep,
                             .timer = timer,
                             .breathe = breathe};

bool on() {
    static int inpage = -1;
    if (inpage < 0) inpage = EM_ASM_INT({ return typeof window === 'object' && typeof document === 'object' ? 1 : 0; });
    return inpage == 1;
}

void pagesgoing() {
    if (!picture.modeset) {  // the start-up mode's, which the page never shows
        picture.modeset = true;
        return;
    }
    size_t n = size_t{static_cast<uint32_t>(dseg.scrwidth)} * static_cast<uint32_t>(dseg.scrheight);
    uint32_t w = 0, h = 0;
    if (n == 0 || !fit(n) || !monitor::page(picture.px, n, w, h)) return;
    torgba(n);
    EM_ASM({ if (Module.pirtlastpicture) Module.pirtlastpicture($0, $1, $2); }, picture.px, w, h);
}

int playsound(const char *name) {
    EM_ASM({ if (Module.pirtsound) Module.pirtsound(UTF8ToString($0)); }, name);
    return 0;
}

}  // namespace page

extern "C" {

// The screen the display shows, as RGBA bytes at pirtweb_pixels: its width
// times 65536 plus its height; 0 until the program sets a mode of its own
// (a program of the console alone has no picture) or with no room for it.
EMSCRIPTEN_KEEPALIVE uint32_t pirtweb_picture(void) {
    if (!picture.modeset || dseg.framebuf == nullptr) return 0;
    const sim::screen &s = sim::fb();
    size_t n = size_t{s.xres} * s.yres;
    if (n == 0 || !fit(n) || !sim::visible(picture.px, n)) return 0;
    torgba(n);
    return s.xres << 16 | s.yres;
}

EMSCRIPTEN_KEEPALIVE uint8_t *pirtweb_pixels(void) { return reinterpret_cast<uint8_t *>(picture.px); }

// A key of the kernel's code going down or up: the key state follows (code
// 0: a key the page has no code for, which types only), and a key going
// down types its bytes (text: the character the page typed, 0 for a key
// that types none, whose console bytes the key map gives).
EMSCRIPTEN_KEEPALIVE void pirtweb_key(int code, int down, int shifted, int text) {
    if (code > 0 && code < 256) sim::keydown(code, down != 0);
    if (!down) return;
    if (text > 0 && text < 256) {
        char c = static_cast<char>(text);
        type(&c, 1);
        return;
    }
    if (const keymap::consolekey *k = keymap::consolekeyof(code)) {
        const char *bytes = shifted ? k->shifted : k->plain;
        type(bytes, strlen(bytes));
    }
}

// The page's pointer is over the display's pixel (x, y), with these buttons
// (1 left, 2 right, 4 middle): the moves that take the program's pointer
// there are queued, through the presents' placement of the program's
// picture on the display, so that its pointer stays under the page's.
EMSCRIPTEN_KEEPALIVE void pirtweb_pointer(int x, int y, int buttons) {
    int64_t px = x, py = y;
    rt::placement at;
    if (rt::placed(at)) {
        px = (px - at.left) * at.shrink / at.scale;
        py = (py - at.top) * at.shrink / at.scale;
    }
    int32_t tx = clampto(px, dseg.scrwidth), ty = clampto(py, dseg.scrheight);
    int dx = tx - (dseg.micex + mice.dx), dy = ty - (dseg.micey + mice.dy);
    if (dx != 0 || dy != 0 || buttons != mice.buttons) move(dx, dy, buttons & 7);
}

// The page has a mouse, a keyboard and a printer whose paper it keeps.
EMSCRIPTEN_KEEPALIVE void pirtweb_start(void) {
    sim::mouse(true);
    sim::eventdevice(true);
    sim::printer(true);
}

}  // extern "C"
