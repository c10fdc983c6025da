// The simulated platform in a web page (page.h), and what the page calls:
// pirtweb_picture for the screen as RGBA, pirtweb_key for a key going down
// or up, pirtweb_mouse for the mouse's moves and buttons.
#include "page.h"

#include <emscripten.h>
#include <string.h>

#include "keymap.h"
#include "sim.h"

namespace {

// The console's bytes typed and not yet read.
constexpr size_t queued = 4096;
uint8_t typed[queued];
size_t head, tail;
double lastturn;  // when the page last had its turn (milliseconds)
sighandler_t alarm;  // the program's SIGALRM handler
double alarmat;      // when the one-shot timer is due (milliseconds), 0 when off

void type(const char *bytes, size_t n) {
    for (size_t i = 0; i < n && tail - head < queued; ++i) typed[tail++ % queued] = static_cast<uint8_t>(bytes[i]);
}

// The page's turn: its events are handled and its frame drawn, and the
// program goes on after `ms` (0: at once after them).
void turn(double ms) {
    lastturn = emscripten_get_now();
    emscripten_sleep(static_cast<unsigned>(ms));
    if (alarmat != 0 && emscripten_get_now() >= alarmat && alarm != SIG_DFL && alarm != SIG_IGN && alarm != nullptr) {
        alarmat = 0;  // one-shot: the handler arms it again
        alarm(SIGALRM);
    }
}

}  // namespace

namespace page {

bool on() {
    static int inpage = -1;
    if (inpage < 0) inpage = EM_ASM_INT({ return typeof window === 'object' && typeof document === 'object' ? 1 : 0; });
    return inpage == 1;
}

ssize_t read(void *buf, size_t n) {
    while (head == tail) turn(10);
    size_t k = 0;
    for (; k < n && head != tail; ++k) static_cast<uint8_t *>(buf)[k] = typed[head++ % queued];
    return static_cast<ssize_t>(k);
}

int waiting() {
    if (head == tail && emscripten_get_now() - lastturn > 15) turn(0);
    return static_cast<int>(tail - head);
}

void sleep(clockid_t clock, int flags, const timespec &until) {
    double ms = until.tv_sec * 1e3 + until.tv_nsec / 1e6;
    if (flags & TIMER_ABSTIME) {
        timespec now{};
        clock_gettime(clock, &now);
        ms -= now.tv_sec * 1e3 + now.tv_nsec / 1e6;
    }
    // In turns of at most a frame, so that the timer's presents keep coming.
    double end = emscripten_get_now() + (ms > 0 ? ms : 0);
    do {
        double left = end - emscripten_get_now();
        turn(left > 16 ? 16 : left > 0 ? left : 0);
    } while (emscripten_get_now() < end);
}

void timer(sighandler_t handler, const struct itimerval *value) {
    if (handler != nullptr) alarm = handler;
    if (value != nullptr) {
        double ms = value->it_value.tv_sec * 1e3 + value->it_value.tv_usec / 1e3;
        alarmat = ms > 0 ? emscripten_get_now() + ms : 0;
    }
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
// 2 right, 4 middle): its packets, at most 127 an axis each.
EMSCRIPTEN_KEEPALIVE void pirtweb_mouse(int buttons, int dx, int dy) {
    do {
        int x = dx > 127 ? 127 : dx < -127 ? -127 : dx, y = dy > 127 ? 127 : dy < -127 ? -127 : dy;
        int up = -y;
        sim::mousepacket(static_cast<uint8_t>(0x08 | (buttons & 7) | (x < 0 ? 0x10 : 0) | (up < 0 ? 0x20 : 0)),
                         static_cast<uint8_t>(x & 255), static_cast<uint8_t>(up & 255));
        dx -= x, dy -= y;
    } while (dx != 0 || dy != 0);
}

// The page has a mouse, a keyboard and a printer whose paper it keeps.
EMSCRIPTEN_KEEPALIVE void pirtweb_start(void) {
    sim::mouse(true);
    sim::eventdevice(true);
    sim::printer(true);
}

}  // extern "C"
