// The console, the printer, the event devices and the mouse of the
// simulated platform (devices.h), and the controls tests and scripts set
// them with (sim.h).
#include "devices.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/input.h>
#include <linux/kd.h>
#include <linux/vt.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <initializer_list>

#include "input.h"
#include "memfile.h"
#include "session.h"
#include "sim.h"
#include "simcard.h"
#include "simview.h"

namespace {

struct state {
    bool printerpresent;
    size_t printercapacity;
    size_t printerused;
    int printerfd;  // a memory file holding what was printed, -1 when closed
    uint8_t lockflags;
    bool eventpresent;
    int eventfd;
    // Event devices before the keyboard (event0 .. event<before-1>), which
    // move the keyboard to event<before>, as on machines whose other inputs
    // the kernel finds first; their descriptors' memory files.
    int before;
    int otherfd[4];
    bool micepresent;
    int mice[2];  // a pipe: the runtime reads the first end, tests write the second
    int miceopen, micewrite;  // WebAssembly: the last open's own pipe (openmice), -1 before
    uint8_t keys[16];
};

constexpr state startstate() {
    state s{};
    s.printerfd = s.eventfd = -1;
    for (int &fd : s.otherfd) fd = -1;
    s.mice[0] = s.mice[1] = s.miceopen = s.micewrite = -1;
    return s;
}

state dev = startstate();

void closefd(int &fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

int absent() {
    errno = ENOENT;
    return -1;
}

// A new descriptor of a memory file, set to the device's operations.
int another(int fd, const device::ops *ops) {
    int d = memfile::another(fd);
    if (d >= 0) device::attach(d, ops);
    return d;
}

// ---- the console ------------------------------------------------------------

ssize_t readconsole(int fd, void *buf, size_t n) {
    const input::source &s = input::now();
    return s.read != nullptr ? s.read(buf, n) : ::read(fd, buf, n);
}

ssize_t writeconsole(int fd, const void *buf, size_t n) {
    ssize_t r = ::write(fd, buf, n);
    if (r > 0) session::consolewrote(buf, static_cast<size_t>(r));
    return r;
}

int ioctlconsole(int fd, unsigned long request, void *arg) {
    const input::source &s = input::now();
    switch (request) {
    case FIONREAD:
        if (s.waiting == nullptr) break;
        *static_cast<int *>(arg) = s.waiting();
        return 0;
    case TIOCSTI:
        if (s.push == nullptr) break;
        s.push(*static_cast<uint8_t *>(arg));
        return 0;
    case TCGETS: {
        int r = ::ioctl(fd, request, arg);
        if (r == 0) session::terminal(arg);  // as found, for a run a failed comparison ends
        return r;
    }
    case KDGKBLED:
        input::breathe();
        if (s.lockflags == nullptr || !s.lockflags(static_cast<uint8_t *>(arg))) *static_cast<uint8_t *>(arg) = dev.lockflags;
        return 0;
    case VT_GETSTATE:
        return simcard::terminalstate(arg);
    }
    return ::ioctl(fd, request, arg);
}

// ---- the printer ------------------------------------------------------------

// A printer out of paper refuses the write, with its own error.
ssize_t writeprinter(int fd, const void *buf, size_t n) {
    size_t room = dev.printercapacity - dev.printerused;
    if (n > room) {
        errno = ENOSPC;
        return -1;
    }
    ssize_t r = ::write(fd, buf, n);
    if (r > 0) dev.printerused += static_cast<size_t>(r);
    return r;
}

const device::ops printer = {"lp0", nullptr, writeprinter, nullptr, nullptr, nullptr};

// ---- the event devices ------------------------------------------------------

// The keys each device has: a keyboard's, or a power button's alone.
int keybits(uint8_t *bits, bool keyboard) {
    memset(bits, 0, KEY_MAX / 8 + 1);
    for (int k : {KEY_LEFTSHIFT, KEY_RIGHTSHIFT, KEY_A, KEY_LEFTCTRL, KEY_LEFTALT, KEY_SPACE})
        if (keyboard) bits[k / 8] |= static_cast<uint8_t>(1u << (k % 8));
    if (!keyboard) bits[KEY_POWER / 8] |= static_cast<uint8_t>(1u << (KEY_POWER % 8));
    return KEY_MAX / 8 + 1;
}

int ioctlkeyboard(int fd, unsigned long request, void *arg) {
    if (request == EVIOCGBIT(EV_KEY, KEY_MAX / 8 + 1)) return keybits(static_cast<uint8_t *>(arg), true);
    if (request == EVIOCGKEY(sizeof dev.keys)) {
        input::breathe();
        const input::source &s = input::now();
        if (s.keys == nullptr || !s.keys(static_cast<uint8_t *>(arg))) memcpy(arg, dev.keys, sizeof dev.keys);
        return static_cast<int>(sizeof dev.keys);
    }
    return ::ioctl(fd, request, arg);
}

int ioctlother(int fd, unsigned long request, void *arg) {
    if (request == EVIOCGBIT(EV_KEY, KEY_MAX / 8 + 1)) return keybits(static_cast<uint8_t *>(arg), false);
    return ::ioctl(fd, request, arg);
}

const device::ops keyboard = {"keyboard", nullptr, nullptr, ioctlkeyboard, nullptr, nullptr};
const device::ops otherinput = {"input", nullptr, nullptr, ioctlother, nullptr, nullptr};

// ---- the mouse --------------------------------------------------------------

// A pipe whose ends never wait (pipe2 where the system has it).
bool nonblockingpipe(int ends[2]) {
#if defined(__EMSCRIPTEN__)
    if (pipe(ends) != 0) return false;
    for (int i = 0; i < 2; ++i) fcntl(ends[i], F_SETFL, fcntl(ends[i], F_GETFL) | O_NONBLOCK);
    return true;
#else
    return pipe2(ends, O_NONBLOCK | O_CLOEXEC) == 0;
#endif
}

// Another descriptor of the mouse's pipe. WebAssembly's C library cannot
// duplicate one: there each open is a pipe of its own, which the packets go
// to from then on (as a reopened /dev/input/mice is a new reader), those
// still unread in the last one moved over.
int openmice() {
#if defined(__EMSCRIPTEN__)
    int ends[2];
    if (!nonblockingpipe(ends)) return -1;
    int from = dev.miceopen >= 0 ? dev.miceopen : dev.mice[0];
    for (uint8_t b[64];;) {
        ssize_t n = ::read(from, b, sizeof b);
        if (n <= 0 || ::write(ends[1], b, static_cast<size_t>(n)) != n) break;
    }
    if (dev.miceopen >= 0) ::close(dev.micewrite);
    dev.micewrite = ends[1];
    dev.miceopen = ends[0];  // the runtime's from now on; the packets' way in is micewrite
    return ends[0];
#else
    return dup(dev.mice[0]);
#endif
}

// A read of the mouse is a poll of the source, whose packets they are
// where it keeps them itself.
ssize_t readmice(int fd, void *buf, size_t n) {
    input::breathe();
    const input::source &s = input::now();
    return s.readmice != nullptr ? s.readmice(buf, n) : ::read(fd, buf, n);
}

const device::ops mice = {"mice", readmice, nullptr, nullptr, nullptr, nullptr};

int openinput(const char *path) {
    int n = -1;
    if (sscanf(path, "/dev/input/event%d", &n) == 1 && n >= 0 && n < dev.before) {  // not a keyboard
        if (dev.otherfd[n] < 0) dev.otherfd[n] = memfile::make("input");
        return another(dev.otherfd[n], &otherinput);
    }
    if (n >= 0 && n == dev.before) {
        if (!dev.eventpresent && !input::now().keyboard) return absent();
        if (dev.eventfd < 0) dev.eventfd = memfile::make("keyboard");
        return another(dev.eventfd, &keyboard);
    }
    if (strcmp(path, "/dev/input/mice") == 0) {
        int fd = -1;
        if (input::now().openmice != nullptr)
            fd = input::now().openmice();
        else if (dev.micepresent)
            fd = openmice();
        else
            return absent();
        if (fd >= 0) device::attach(fd, &mice);
        return fd;
    }
    return absent();
}

}  // namespace

namespace devices {

const device::ops consolein = {"console", readconsole, nullptr, ioctlconsole, nullptr, nullptr};
const device::ops consoleout = {"console", nullptr, writeconsole, nullptr, nullptr, nullptr};

void reset() {
    closefd(dev.printerfd);
    closefd(dev.eventfd);
    for (int &fd : dev.otherfd) closefd(fd);
    closefd(dev.mice[0]);
    closefd(dev.mice[1]);
    closefd(dev.micewrite);
    dev = startstate();
}

int open(const char *path) {
    if (strcmp(path, "/dev/usb/lp0") == 0) {
        if (!dev.printerpresent) return absent();
        if (dev.printerfd < 0) dev.printerfd = memfile::make("lp0");
        return another(dev.printerfd, &printer);
    }
    if (strncmp(path, "/dev/input/", 11) == 0) return openinput(path);
    return -2;
}

bool holds(int fd) {
    if (fd < 0) return false;
    return fd == dev.printerfd || fd == dev.eventfd || fd == dev.mice[0] || fd == dev.mice[1];
}

}  // namespace devices

namespace sim {

void printer(bool present, size_t capacity) {
    dev.printerpresent = present;
    dev.printercapacity = capacity;
    dev.printerused = 0;
}

size_t printed(uint8_t *buf, size_t max) {
    if (dev.printerfd < 0) return 0;
    ssize_t n = pread(dev.printerfd, buf, max, 0);
    return n > 0 ? static_cast<size_t>(n) : 0;
}

void mouse(bool present) {
    dev.micepresent = present;
    if (present && dev.mice[0] < 0 && !nonblockingpipe(dev.mice)) abort();
}

bool mousebytes(const uint8_t *bytes, size_t n) {
    mouse(true);
    int to = dev.micewrite >= 0 ? dev.micewrite : dev.mice[1];
    return ::write(to, bytes, n) == static_cast<ssize_t>(n);
}

void mousepacket(uint8_t buttons, uint8_t dx, uint8_t dy) {
    const uint8_t p[3] = {buttons, dx, dy};
    mousebytes(p, 3);
}

void lockflags(uint8_t flags) { dev.lockflags = flags; }

void presslock(int code) {
    // The console's lock flags: Scroll Lock 1, Num Lock 2, Caps Lock 4.
    uint8_t bit = code == KEY_SCROLLLOCK ? 1 : code == KEY_NUMLOCK ? 2 : code == KEY_CAPSLOCK ? 4 : 0;
    dev.lockflags ^= bit;
}

void eventdevice(bool present) { dev.eventpresent = present; }

void inputsbefore(int n) { dev.before = n < 0 ? 0 : n > 4 ? 4 : n; }

void keydown(int code, bool down) {
    uint8_t bit = static_cast<uint8_t>(1u << (code % 8));
    if (down)
        dev.keys[code / 8] |= bit;
    else
        dev.keys[code / 8] &= static_cast<uint8_t>(~bit);
}

}  // namespace sim
