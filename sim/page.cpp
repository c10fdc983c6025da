// The simulated platform in a web page (page.h), and what the page calls:
// pirtweb_picture for the screen as RGBA, pirtweb_key for a key going down
// or up, pirtweb_mouse for the mouse's moves and buttons.
#include "page.h"

#include <emscripten.h>
#include <string.h>

#include "clock.h"
#include "keymap.h"
#include "script.h"
#include "sim.h"

namespace {

// The console's bytes typed and not yet read.
constexpr size_t queued = 4096;
uint8_t typed[queued];
size_t head, tail;
int64_t lastturn;    // when the page last had its turn (nanoseconds of the system's monotonic clock)
sighandler_t alarm;  // the program's SIGALRM handler
int64_t alarmat;     // when the one-shot timer is due, 0 when off

constexpr int64_t ms = 1000000;

void type(const char *bytes, size_t n) {
    for (size_t i = 0; i < n && tail - head < queued; ++i) typed[tail++ % queued] = static_cast<uint8_t>(bytes[i]);
}

// The page's turn: its events are handled and its frame drawn, and the
// program goes on after `ms` (0: at once after them).
void turn(int64_t after) {
    lastturn = simclock::monotonic();
    emscripten_sleep(static_cast<unsigned>(after / ms));
    if (alarmat != 0 && simclock::monotonic() >= alarmat && alarm != SIG_DFL && alarm != SIG_IGN && alarm != nullptr) {
        alarmat = 0;  // one-shot: the handler arms it again
        alarm(SIGALRM);
    }
}

ssize_t read(void *buf, size_t n) {
    while (head == tail) turn(10 * ms);
    size_t k = 0;
    for (; k < n && head != tail; ++k) static_cast<uint8_t *>(buf)[k] = typed[head++ % queued];
    return static_cast<ssize_t>(k);
}

int waiting() {
    if (head == tail && simclock::monotonic() - lastturn > 15 * ms) turn(0);
    return static_cast<int>(tail - head);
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

}  // namespace

namespace page {

const input::source input = {"page", read, waiting, nullptr, nullptr, nullptr, nullptr, false, sleep, timer};

bool on() {
    static int inpage = -1;
    if (inpage < 0) inpage = EM_ASM_INT({ return typeof window === 'object' && typeof document === 'object' ? 1 : 0; });
    return inpage == 1;
}

}  // namespace page

extern "C" {

// The screen as RGBA bytes, row by row, into rgba (room for max pixels):
// its width times 65536 plus its height, 0 when there is none or no room.
EMSCRIPTEN_KEEPALIVE uint32_t pirtweb_picture(uint8_t *rgba, uint32_t max) {
    const sim::screen &s = sim::fb();
    size_t n = size_t{s.xres} * s.yres;
    if (n == 0 || n > max) return 0;
    uint32_t *px = reinterpret_cast<uint32_t *>(rgba);  // the 0xRRGGBB values, made RGBA in place
    if (!sim::visible(px, n)) return 0;
    for (size_t i = 0; i < n; ++i) {
        uint32_t c = px[i];
        uint8_t *p = rgba + 4 * i;
        p[0] = static_cast<uint8_t>(c >> 16), p[1] = static_cast<uint8_t>(c >> 8), p[2] = static_cast<uint8_t>(c), p[3] = 255;
    }
    return s.xres << 16 | s.yres;
}

// A key of the kernel's code going down or up: the key state follows, and
// a key going down types its bytes (text: the character the page typed,
// 0 for a key that types none, whose console bytes the key map gives).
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

// The mouse moved by dx right and dy down with these buttons (1 left,
// 2 right, 4 middle).
EMSCRIPTEN_KEEPALIVE void pirtweb_mouse(int buttons, int dx, int dy) {
    auto queue = [](const uint8_t p[3], int, int, void *) { return sim::mousebytes(p, 3); };
    script::packets(dx, dy, buttons, queue, nullptr);
}

// The page has a mouse, a keyboard and a printer whose paper it keeps.
EMSCRIPTEN_KEEPALIVE void pirtweb_start(void) {
    sim::mouse(true);
    sim::eventdevice(true);
    sim::printer(true);
}

}  // extern "C"
