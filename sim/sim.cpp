// The simulated platform behind the seam. See sim.h.
#include "sim.h"
#include "clock.h"
#include "memfile.h"
#include "settings.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/input.h>
#include <linux/kd.h>
#include <linux/vt.h>
#include <poll.h>
#include <stdlib.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <initializer_list>

#include "platform/platform.h"
#include "session.h"
#include "simfb.h"
#include "simkms.h"
#if defined(__EMSCRIPTEN__)
#include "page.h"
#endif
#include "simview.h"

namespace {

// The seam's calls by number (c_open ...) and by name, from its one list.
enum seamcall {
#define PIRT_NUMBER(kind, result, name, parameters, call) c_##name,
    PIRT_SEAM_CALLS(PIRT_NUMBER)
#undef PIRT_NUMBER
        ncallnames
};
constexpr const char *callnames[ncallnames] = {
#define PIRT_NAME(kind, result, name, parameters, call) #name,
    PIRT_SEAM_CALLS(PIRT_NAME)
#undef PIRT_NAME
};

int findcall(const char *name) {
    for (int i = 0; i < ncallnames; ++i)
        if (strcmp(callnames[i], name) == 0) return i;
    return -1;
}

int callid(const char *name) {
    int c = findcall(name);
    if (c < 0) abort();  // a test named a call the seam does not have
    return c;
}

constexpr int maxredirects = 8;
constexpr size_t maxcalls = 1 << 16;
constexpr int pathmax = 4096;

struct redir {
    char from[pathmax];
    char to[pathmax];
};

struct state {
    redir redirects[maxredirects];
    int nredirects;
    bool envread;
    sim::call log[maxcalls];
    size_t nlog;
    bool printerpresent;
    size_t printercapacity;
    size_t printerused;
    size_t writemost;  // the most a write takes, 0 for all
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
    size_t made[ncallnames];
    int refusals[ncallnames];  // calls still to refuse
    int refusalskip[ncallnames];  // calls to let through first
    int refusalerr[ncallnames];
    unsigned long refusedrequest;  // an ioctl request to refuse, 0 for none
    int requestskip, requesttimes, requesterr;
    sim::sleepasked lastsleep;
};

constexpr state startstate() {
    state s{};
    s.printerfd = s.eventfd = -1;
    for (int &fd : s.otherfd) fd = -1;
    s.mice[0] = s.mice[1] = s.miceopen = s.micewrite = -1;
    return s;
}

state seam = startstate();

void readenv();

// Counts a call; true when it is to be refused, with errno set.
bool refused(seamcall c) {
    readenv();
    session::due();
    ++seam.made[c];
    if (seam.refusals[c] == 0) return false;
    if (seam.refusalskip[c] > 0) {
        --seam.refusalskip[c];
        return false;
    }
    --seam.refusals[c];
    errno = seam.refusalerr[c];
    return true;
}

void record(int fd, char op, size_t size, ssize_t result) {
    if (seam.nlog < maxcalls) seam.log[seam.nlog++] = {fd, op, size, result};
}

void closefd(int &fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// The seam calls made, one "name count" line each, into the file that
// PIRT_SIM_CALLS names, as the process exits.
void writecalls() {
    const char *path = settings::get().calls;
    FILE *f = path != nullptr ? fopen(path, "w") : nullptr;
    if (f == nullptr) return;
    for (int c = 0; c < ncallnames; ++c) fprintf(f, "%s %zu\n", callnames[c], seam.made[c]);
    fclose(f);
}

// PIRT_SIM_REFUSE=CALL:SKIP:ERRNO makes the seam call CALL fail once, with
// errno ERRNO, after SKIP of its calls have gone through: a fault sweep runs
// a whole program once per call it makes.
void readrefusal() {
    const char *env = settings::get().refuse;
    char call[32];
    int skip, err;
    if (env == nullptr || sscanf(env, "%31[^:]:%d:%d", call, &skip, &err) != 3) return;
    int c = findcall(call);
    if (c < 0) {
        fprintf(stderr, "pirt: PIRT_SIM_REFUSE names no seam call: %s\n", call);
        return;
    }
    seam.refusals[c] = 1;
    seam.refusalskip[c] = skip;
    seam.refusalerr[c] = err;
}

// PIRT_SIM_REDIRECT holds FROM=TO pairs separated by colons.
void readenv() {
    if (seam.envread) return;
    seam.envread = true;
    session::start();
    readrefusal();
    if (settings::get().calls != nullptr) atexit(writecalls);
    const char *env = settings::get().redirect;
    if (env == nullptr) return;
    char pair[2 * pathmax];
    while (*env != 0) {
        size_t n = strcspn(env, ":");
        if (n < sizeof pair) {
            memcpy(pair, env, n);
            pair[n] = 0;
            char *eq = strchr(pair, '=');
            if (eq != nullptr) {
                *eq = 0;
                sim::redirect(pair, eq + 1);
            }
        }
        env += n;
        if (*env == ':') ++env;
    }
}

const char *redirected(const char *path) {
    readenv();
    for (int i = 0; i < seam.nredirects; ++i)
        if (strcmp(seam.redirects[i].from, path) == 0) return seam.redirects[i].to;
    return path;
}

int memoryfile(const char *name) { return memfile::make(name); }

// In a web page the console, the sleeps and the polls of the keyboard are
// the page's (page.h); nowhere else.
#if defined(__EMSCRIPTEN__)
bool inpage() { return page::on(); }
ssize_t pagekeys(void *buf, size_t n) { return page::read(buf, n); }
int pagewaiting() { return page::waiting(); }
int pagesleep(clockid_t clock, int flags, const timespec &until) {
    page::sleep(clock, flags, until);
    return 0;
}
int pagetimer(sighandler_t handler, const struct itimerval *value) {
    page::timer(handler, value);
    return 0;
}
#else
bool inpage() { return false; }
ssize_t pagekeys(void *, size_t) { return -1; }
int pagewaiting() { return 0; }
int pagesleep(clockid_t, int, const timespec &) { return 0; }
int pagetimer(sighandler_t, const struct itimerval *) { return 0; }
#endif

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
    int from = seam.miceopen >= 0 ? seam.miceopen : seam.mice[0];
    for (uint8_t b[64];;) {
        ssize_t n = ::read(from, b, sizeof b);
        if (n <= 0 || ::write(ends[1], b, static_cast<size_t>(n)) != n) break;
    }
    if (seam.miceopen >= 0) ::close(seam.micewrite);
    seam.micewrite = ends[1];
    seam.miceopen = ends[0];  // the runtime's from now on; the packets' way in is micewrite
    return ends[0];
#else
    return dup(seam.mice[0]);
#endif
}

int absent() {
    errno = ENOENT;
    return -1;
}

// The Pi's device paths never reach the real system, which may have its own.
int opendevice(const char *path) {
    if (strcmp(path, "/dev/usb/lp0") == 0) {
        if (!seam.printerpresent) return absent();
        if (seam.printerfd < 0) seam.printerfd = memoryfile("lp0");
        return memfile::another(seam.printerfd);
    }
    int n = -1;
    if (sscanf(path, "/dev/input/event%d", &n) == 1 && n >= 0 && n < seam.before) {  // not a keyboard
        if (seam.otherfd[n] < 0) seam.otherfd[n] = memoryfile("input");
        return memfile::another(seam.otherfd[n]);
    }
    if (n == seam.before) {
        if (!seam.eventpresent && !simview::on()) return absent();
        if (seam.eventfd < 0) seam.eventfd = memoryfile("keyboard");
        return memfile::another(seam.eventfd);
    }
    if (strcmp(path, "/dev/input/mice") == 0) {
        if (simview::on() && !session::ownsinput()) return simview::openmice();
        if (!seam.micepresent) return absent();
        return openmice();
    }
    if (strcmp(path, "/dev/fb0") == 0) return simfb::open();
    if (strncmp(path, "/dev/dri/", 9) == 0) {
        int fd = simkms::open(path);
        return fd != -2 ? fd : absent();
    }
    if (strncmp(path, "/dev/fb", 7) == 0 || strncmp(path, "/dev/input/", 11) == 0) return absent();
    return -2;  // not a device of the Pi
}

// The printer served by a file of the desktop's: made empty at the first
// open of the process, as a printer starts with a fresh page, and written
// on after that.
int openprinterfile(const char *file, int flags) {
    static bool begun;
    int extra = begun ? O_APPEND : O_CREAT | O_TRUNC;
    int fd = ::open(file, flags | extra, 0666);
    if (fd >= 0) begun = true;
    return fd;
}

bool sameas(int fd, int devfd) {
    if (fd < 0 || devfd < 0) return false;
    struct stat a, b;
    return fstat(fd, &a) == 0 && fstat(devfd, &b) == 0 && a.st_ino == b.st_ino &&
           a.st_dev == b.st_dev;
}

}  // namespace

namespace sim {

void reset() {
    closefd(seam.printerfd);
    closefd(seam.eventfd);
    for (int &fd : seam.otherfd) closefd(fd);
    closefd(seam.mice[0]);
    closefd(seam.mice[1]);
    closefd(seam.micewrite);
    seam = startstate();
    seam.envread = true;  // tests set their redirects themselves
    settings::reread();
    simclock::fromsettings();
    simfb::reset();
}

void redirect(const char *from, const char *to) {
    for (int i = 0; i < seam.nredirects; ++i)
        if (strcmp(seam.redirects[i].from, from) == 0) {
            strncpy(seam.redirects[i].to, to, pathmax - 1);
            return;
        }
    if (seam.nredirects == maxredirects) abort();
    redir &r = seam.redirects[seam.nredirects++];
    strncpy(r.from, from, pathmax - 1);
    strncpy(r.to, to, pathmax - 1);
}

size_t ncalls() { return seam.nlog; }
const sleepasked &lastsleep() { return seam.lastsleep; }
const call &calls(size_t i) { return seam.log[i]; }

size_t count(int fd, char op) {
    size_t n = 0;
    for (size_t i = 0; i < seam.nlog; ++i)
        if (seam.log[i].fd == fd && seam.log[i].op == op) ++n;
    return n;
}

size_t made(const char *call) { return seam.made[callid(call)]; }

void refuse(const char *call, int err, int times, int skip) {
    int c = callid(call);
    seam.refusals[c] = times;
    seam.refusalskip[c] = skip;
    seam.refusalerr[c] = err;
}

void shortwrites(size_t most) { seam.writemost = most; }

void refuserequest(unsigned long request, int err, int times, int skip) {
    seam.refusedrequest = request;
    seam.requesterr = err;
    seam.requesttimes = times;
    seam.requestskip = skip;
}

bool holds(int fd) {
    if (fd < 0) return false;
    return fd == seam.printerfd || fd == seam.eventfd || fd == seam.mice[0] || fd == seam.mice[1] || simfb::holds(fd) ||
           fd == simkms::memfd();
}

void printer(bool present, size_t capacity) {
    seam.printerpresent = present;
    seam.printercapacity = capacity;
    seam.printerused = 0;
}

size_t printed(uint8_t *buf, size_t max) {
    if (seam.printerfd < 0) return 0;
    ssize_t n = pread(seam.printerfd, buf, max, 0);
    return n > 0 ? static_cast<size_t>(n) : 0;
}

void clock(int64_t seconds, int32_t micros, int32_t step) {
    simclock::virtualfrom(seconds * 1000000 + micros, step);
}

void mouse(bool present) {
    seam.micepresent = present;
    if (present && seam.mice[0] < 0 && !nonblockingpipe(seam.mice)) abort();
}

bool mousebytes(const uint8_t *bytes, size_t n) {
    mouse(true);
    int to = seam.micewrite >= 0 ? seam.micewrite : seam.mice[1];
    return ::write(to, bytes, n) == static_cast<ssize_t>(n);
}

void mousepacket(uint8_t buttons, uint8_t dx, uint8_t dy) {
    const uint8_t p[3] = {buttons, dx, dy};
    mousebytes(p, 3);
}

void lockflags(uint8_t flags) { seam.lockflags = flags; }

void presslock(int code) {
    // The console's lock flags: Scroll Lock 1, Num Lock 2, Caps Lock 4.
    uint8_t bit = code == KEY_SCROLLLOCK ? 1 : code == KEY_NUMLOCK ? 2 : code == KEY_CAPSLOCK ? 4 : 0;
    seam.lockflags ^= bit;
}
void eventdevice(bool present) { seam.eventpresent = present; }

void inputsbefore(int n) { seam.before = n < 0 ? 0 : n > 4 ? 4 : n; }

void keydown(int code, bool down) {
    uint8_t bit = static_cast<uint8_t>(1u << (code % 8));
    if (down)
        seam.keys[code / 8] |= bit;
    else
        seam.keys[code / 8] &= static_cast<uint8_t>(~bit);
}

}  // namespace sim

namespace pf {

int open(const char *path, int flags) {
    if (refused(c_open)) return -1;
    const char *to = redirected(path);
    bool printer = strcmp(path, "/dev/usb/lp0") == 0;
    if (printer && to == path && settings::get().printer != nullptr) to = settings::get().printer;
    if (printer && to != path) return openprinterfile(to, flags);  // the printer served by a file
    int fd = opendevice(to);
    return fd != -2 ? fd : ::open(to, flags);
}

int creat(const char *path, mode_t mode) {
    if (refused(c_creat)) return -1;
    return ::creat(redirected(path), mode);
}

int close(int fd) {
    if (refused(c_close)) return -1;
    return ::close(fd);
}

ssize_t read(int fd, void *buf, size_t n) {
    ssize_t r = refused(c_read)                       ? -1
                : fd == 0 && session::ownsinput()     ? session::readinput(buf, n)
                : fd == 0 && inpage()                 ? pagekeys(buf, n)
                : sameas(fd, simkms::memfd()) ? simkms::read(buf, n)
                                                      : ::read(fd, buf, n);
    record(fd, 'r', n, r);
    return r;
}

ssize_t write(int fd, const void *buf, size_t n) {
    ssize_t r;
    if (seam.writemost != 0 && n > seam.writemost) n = seam.writemost;  // a device that takes a part
    if (refused(c_write)) {
        r = -1;
    } else if (sameas(fd, seam.printerfd)) {
        // A printer out of paper refuses the write, with its own error.
        size_t room = seam.printercapacity - seam.printerused;
        r = n <= room ? ::write(fd, buf, n) : -1;
        if (r < 0 && n > room) errno = ENOSPC;
        if (r > 0) seam.printerused += static_cast<size_t>(r);
    } else {
        r = ::write(fd, buf, n);
        if (fd == 1 && r > 0) session::consolewrote(buf, static_cast<size_t>(r));
    }
    record(fd, 'w', n, r);
    return r;
}

off_t lseek(int fd, off_t offset, int whence) {
    if (refused(c_lseek)) return -1;
    return ::lseek(fd, offset, whence);
}

int ioctl(int fd, unsigned long request, void *arg) {
    if (refused(c_ioctl)) return -1;
    if (request == seam.refusedrequest && seam.requestskip-- <= 0 && seam.requesttimes > 0) {
        --seam.requesttimes;
        errno = seam.requesterr;
        return -1;
    }
    if (fd == 0 && inpage() && request == FIONREAD) {
        *static_cast<int *>(arg) = pagewaiting();
        return 0;
    }
    if (fd == 0 && session::ownsinput() && (request == FIONREAD || request == TIOCSTI)) {
        if (request == FIONREAD) *static_cast<int *>(arg) = session::waiting();
        else session::pushinput(*static_cast<uint8_t *>(arg));
        return 0;
    }
    if (fd == 0 && request == TCGETS) {
        int r = ::ioctl(fd, request, arg);
        if (r == 0) session::terminal(arg);  // as found, for a run a failed comparison ends
        return r;
    }
    if (fd == 0 && request == KDGKBLED) {
        // A script's input is the session's, with a viewer too (its replay).
        if (session::ownsinput() || !simview::lockflags(static_cast<uint8_t *>(arg)))
            *static_cast<uint8_t *>(arg) = seam.lockflags;
        return 0;
    }
    if (fd == 0 && request == VT_GETSTATE) return simkms::terminalstate(arg);
    if (sameas(fd, simfb::memfd())) return simfb::ioctl(request, arg);
    if (sameas(fd, simkms::memfd())) return simkms::ioctl(request, arg);
    // The keys each device has: a keyboard's, or a power button's alone.
    if (request == EVIOCGBIT(EV_KEY, KEY_MAX / 8 + 1)) {
        bool keyboard = sameas(fd, seam.eventfd);
        bool other = false;
        for (int o : seam.otherfd) other = other || sameas(fd, o);
        if (keyboard || other) {
            uint8_t *bits = static_cast<uint8_t *>(arg);
            memset(bits, 0, KEY_MAX / 8 + 1);
            for (int k : {KEY_LEFTSHIFT, KEY_RIGHTSHIFT, KEY_A, KEY_LEFTCTRL, KEY_LEFTALT, KEY_SPACE})
                if (keyboard) bits[k / 8] |= static_cast<uint8_t>(1u << (k % 8));
            if (other) bits[KEY_POWER / 8] |= static_cast<uint8_t>(1u << (KEY_POWER % 8));
            return KEY_MAX / 8 + 1;
        }
    }
    if (request == EVIOCGKEY(sizeof seam.keys) && sameas(fd, seam.eventfd)) {
        if (session::ownsinput() || !simview::keys(static_cast<uint8_t *>(arg))) memcpy(arg, seam.keys, sizeof seam.keys);
        return static_cast<int>(sizeof seam.keys);
    }
    return ::ioctl(fd, request, arg);
}

int poll(struct pollfd *fds, nfds_t n, int timeout) {
    if (refused(c_poll)) return -1;
    if (n == 1 && sameas(fds[0].fd, simkms::memfd())) {
        int r = simkms::poll(timeout);
        fds[0].revents = r > 0 ? POLLIN : 0;
        return r;
    }
    return ::poll(fds, n, timeout);
}

int dup2(int fd, int to) {
    if (refused(c_dup2)) return -1;
    return ::dup2(fd, to);
}

void *mmap(void *addr, size_t len, int prot, int flags, int fd, off_t offset) {
    if (refused(c_mmap)) return MAP_FAILED;
    // The real driver refuses more than its memory; the simulated screen grows.
    if (sameas(fd, simfb::memfd()) && !simfb::ensure(uint64_t{len} + static_cast<uint64_t>(offset))) {
        errno = ENOMEM;
        return MAP_FAILED;
    }
    if (memfile::isblock(fd)) return memfile::map(fd, len, static_cast<uint64_t>(offset));
    return ::mmap(addr, len, prot, flags, fd, offset);
}

int munmap(void *addr, size_t len) {
    if (refused(c_munmap)) return -1;
    if (memfile::inblock(addr)) return 0;
    return ::munmap(addr, len);
}

int access(const char *path, int mode) {
    if (refused(c_access)) return -1;
    return ::access(path, mode);
}

int stat(const char *path, struct stat *s) {
    if (refused(c_stat)) return -1;
    return ::stat(path, s);
}

int fstat(int fd, struct stat *s) {
    if (refused(c_fstat)) return -1;
    return ::fstat(fd, s);
}

pid_t fork() {
    if (refused(c_fork)) return -1;
    return ::fork();
}

int execv(const char *path, char *const argv[]) {
    if (refused(c_execv)) return -1;
    return ::execv(path, argv);
}

pid_t waitpid(pid_t pid, int *status, int options) {
    if (refused(c_waitpid)) return -1;
    return ::waitpid(pid, status, options);
}

void _exit(int status) {
    ++seam.made[c__exit];
    ::_exit(status);
}

sighandler_t signal(int sig, sighandler_t handler) {
    if (refused(c_signal)) return SIG_ERR;
    if (sig == SIGALRM && inpage()) pagetimer(handler, nullptr);
    return ::signal(sig, handler);
}

int sigaction(int sig, const struct sigaction *action, struct sigaction *old) {
    if (refused(c_sigaction)) return -1;
    return ::sigaction(sig, action, old);
}

int sigprocmask(int how, const sigset_t *set, sigset_t *old) {
    if (refused(c_sigprocmask)) return -1;
    return ::sigprocmask(how, set, old);
}

int raise(int sig) {
    if (refused(c_raise)) return -1;
    return ::raise(sig);
}

int setitimer(int which, const struct itimerval *value) {
    if (refused(c_setitimer)) return -1;
    if (which == ITIMER_REAL && inpage()) return pagetimer(nullptr, value);
    return ::setitimer(PIRT_ITIMER(which), value, nullptr);
}

int clock_gettime(clockid_t clock, struct timespec *ts) {
    if (refused(c_clock_gettime)) return -1;
    if (simclock::gettime(clock, *ts)) return 0;
    return ::clock_gettime(clock, ts);
}

// Returns the error number as the C library's does (not -1 and errno).
int clock_nanosleep(clockid_t clock, int flags, const struct timespec *until) {
    if (refused(c_clock_nanosleep)) return errno;
    seam.lastsleep = {clock, flags, *until};
    if (session::sleep(clock, flags, *until)) return 0;
    if (inpage()) return pagesleep(clock, flags, *until);
    return ::clock_nanosleep(clock, flags, until, nullptr);
}

int gettimeofday(struct timeval *tv) {
    if (refused(c_gettimeofday)) return -1;
    int64_t micros;
    if (!simclock::timeofday(micros)) return ::gettimeofday(tv, nullptr);
    tv->tv_sec = static_cast<time_t>(micros / 1000000);
    tv->tv_usec = static_cast<suseconds_t>(micros % 1000000);
    return 0;
}

}  // namespace pf
