// The simulated platform behind the seam (sim.h): each call counted and, as
// a test or PIRT_SIM_REFUSE asks, refused; paths redirected; a descriptor's
// calls answered by its device's record (device.h) where it is one of the
// Pi's devices, else by the system.
#include "sim.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "clock.h"
#include "device.h"
#include "devices.h"
#include "input.h"
#include "memfile.h"
#include "monitor.h"
#if defined(__EMSCRIPTEN__)
#include "page.h"
#endif
#include "platform/platform.h"
#include <pirt.h>
#include "seamcalls.h"
#include "session.h"
#include "settings.h"
#include "simcard.h"
#include "simfb.h"

namespace {

using seamcalls::number;
using namespace seamcalls;  // c_open ...

constexpr size_t maxcalls = 1 << 16;

struct state {
    settings::pathpair redirects[settings::maxredirects];
    int nredirects;
    bool envread;
    sim::call log[maxcalls];
    size_t nlog;
    size_t writemost;  // the most a write takes, 0 for all
    size_t made[seamcalls::count];
    int refusals[seamcalls::count];     // calls still to refuse
    int refusalskip[seamcalls::count];  // calls to let through first
    int refusalerr[seamcalls::count];
    unsigned long refusedrequest;  // an ioctl request to refuse, 0 for none
    int requestskip, requesttimes, requesterr;
    sim::sleepasked lastsleep;
};

state seam;

void readenv();

// Counts a call; true when it is to be refused, with errno set.
bool refused(number c) {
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

// The seam calls made, one "name count" line each, into the file that
// PIRT_SIM_CALLS names, as the process exits.
void writecalls() {
    const char *path = settings::get().calls;
    FILE *f = path != nullptr ? fopen(path, "w") : nullptr;
    if (f == nullptr) return;
    for (int c = 0; c < seamcalls::count; ++c) fprintf(f, "%s %zu\n", seamcalls::names[c], seam.made[c]);
    fclose(f);
}

// The settings' part in the seam, at its first call: the session's script,
// a refusal (a fault sweep runs a whole program once per call it makes),
// the calls' count at the end, the redirects.
void readenv() {
    if (seam.envread) return;
    seam.envread = true;
    session::start();
    const settings::record &set = settings::get();
    if (set.refusecall >= 0) sim::refuse(seamcalls::names[set.refusecall], set.refuseerr, 1, set.refuseskip);
    if (set.calls != nullptr) atexit(writecalls);
    for (int i = 0; i < set.nredirects; ++i) sim::redirect(set.redirects[i].from, set.redirects[i].to);
}

const char *redirected(const char *path) {
    readenv();
    for (int i = 0; i < seam.nredirects; ++i)
        if (strcmp(seam.redirects[i].from, path) == 0) return seam.redirects[i].to;
    return path;
}

// The Pi's device paths never reach the real system, which may have its own:
// -2 for a path that is none of them.
int opendevice(const char *path) {
    int fd = devices::open(path);
    if (fd != -2) return fd;
    if (strcmp(path, "/dev/fb0") == 0) return simfb::open();
    if (strncmp(path, "/dev/dri/", 9) == 0) {
        fd = simcard::open(path);
        if (fd != -2) return fd;
    }
    if (strncmp(path, "/dev/fb", 7) == 0 || strncmp(path, "/dev/dri/", 9) == 0) {
        errno = ENOENT;
        return -1;
    }
    return -2;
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

// ---- the descriptors' devices -----------------------------------------------

// Descriptors below `direct` by number, the few above it in a list.
constexpr int direct = 1024, spare = 32;
const device::ops *bynumber[direct];
struct high {
    int fd;
    const device::ops *ops;
} above[spare];

}  // namespace

namespace device {

void attach(int fd, const ops *d) {
    if (fd < 0) return;
    if (fd < direct) {
        bynumber[fd] = d;
        return;
    }
    high *room = nullptr;
    for (high &h : above) {
        if (h.ops != nullptr && h.fd == fd) room = &h;
        if (room == nullptr && h.ops == nullptr) room = &h;
    }
    if (room == nullptr && d != nullptr) abort();  // more devices open than the platform keeps
    if (room != nullptr) *room = {fd, d};
}

// Descriptors 0 and 1 are the console's, whatever file they are.
const ops *of(int fd) {
    if (fd == 0) return &devices::consolein;
    if (fd == 1) return &devices::consoleout;
    if (fd < 0) return nullptr;
    if (fd < direct) return bynumber[fd];
    for (const high &h : above)
        if (h.ops != nullptr && h.fd == fd) return h.ops;
    return nullptr;
}

void detachall() {
    for (const ops *&d : bynumber) d = nullptr;
    for (high &h : above) h = high{};
}

}  // namespace device

namespace sim {

void reset() {
    devices::reset();
    device::detachall();
    seam = state{};
    seam.envread = true;  // tests set their redirects themselves
    settings::reread();
    input::choose();
    simclock::fromsettings();
    simfb::reset();
}

void redirect(const char *from, const char *to) {
    for (int i = 0; i < seam.nredirects; ++i)
        if (strcmp(seam.redirects[i].from, from) == 0) {
            snprintf(seam.redirects[i].to, settings::pathmax, "%s", to);
            return;
        }
    if (seam.nredirects == settings::maxredirects) abort();
    settings::pathpair &r = seam.redirects[seam.nredirects++];
    snprintf(r.from, settings::pathmax, "%s", from);
    snprintf(r.to, settings::pathmax, "%s", to);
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

size_t made(const char *call) {
    int c = seamcalls::find(call);
    if (c < 0) abort();  // a test named a call the seam does not have
    return seam.made[c];
}

void refuse(const char *call, int err, int times, int skip) {
    int c = seamcalls::find(call);
    if (c < 0) abort();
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
    return devices::holds(fd) || simfb::holds(fd) || fd == simcard::memfd();
}

void clock(int64_t seconds, int32_t micros, int32_t step) {
    simclock::virtualfrom(seconds * 1000000 + micros, step);
}

}  // namespace sim

namespace pf {

namespace {

// A descriptor of no device (a file of the machine's): whatever device its
// number was before is forgotten.
int plain(int fd) {
    device::attach(fd, nullptr);
    return fd;
}

}  // namespace

int open(const char *path, int flags) {
    if (refused(c_open)) return -1;
    const char *to = redirected(path);
    bool printer = strcmp(path, "/dev/usb/lp0") == 0;
    if (printer && to == path && settings::get().printer != nullptr) to = settings::get().printer;
    if (printer && to != path) return plain(openprinterfile(to, flags));  // the printer served by a file
    int fd = opendevice(to);  // a device's own, set to its operations
    return fd != -2 ? fd : plain(::open(to, flags));
}

int creat(const char *path, mode_t mode) {
    if (refused(c_creat)) return -1;
    return plain(::creat(redirected(path), mode));
}

int close(int fd) {
    if (refused(c_close)) return -1;
    device::attach(fd, nullptr);
    return ::close(fd);
}

ssize_t read(int fd, void *buf, size_t n) {
    const device::ops *d = device::of(fd);
    ssize_t r = refused(c_read) ? -1 : d != nullptr && d->read != nullptr ? d->read(fd, buf, n) : ::read(fd, buf, n);
    record(fd, 'r', n, r);
    return r;
}

ssize_t write(int fd, const void *buf, size_t n) {
    if (seam.writemost != 0 && n > seam.writemost) n = seam.writemost;  // a device that takes a part
    const device::ops *d = device::of(fd);
    ssize_t r = refused(c_write) ? -1 : d != nullptr && d->write != nullptr ? d->write(fd, buf, n) : ::write(fd, buf, n);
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
    const device::ops *d = device::of(fd);
    return d != nullptr && d->ioctl != nullptr ? d->ioctl(fd, request, arg) : ::ioctl(fd, request, arg);
}

int poll(struct pollfd *fds, nfds_t n, int timeout) {
    if (refused(c_poll)) return -1;
    const device::ops *d = n > 0 ? device::of(fds[0].fd) : nullptr;
    return d != nullptr && d->poll != nullptr ? d->poll(fds, n, timeout) : ::poll(fds, n, timeout);
}

int fcntl(int fd, int cmd, int arg) {
    if (refused(c_fcntl)) return -1;
    return ::fcntl(fd, cmd, arg);
}

int dup2(int fd, int to) {
    if (refused(c_dup2)) return -1;
    int r = ::dup2(fd, to);
    if (r >= 0 && fd != to) device::attach(to, device::of(fd));
    return r;
}

void *mmap(void *addr, size_t len, int prot, int flags, int fd, off_t offset) {
    if (refused(c_mmap)) return MAP_FAILED;
    const device::ops *d = device::of(fd);
    if (d != nullptr && d->mapping != nullptr && !d->mapping(len, offset)) return MAP_FAILED;
    if (memfile::isblock(fd)) return memfile::map(fd, len, static_cast<uint64_t>(offset));
    return ::mmap(addr, len, prot, flags, fd, offset);
}

int munmap(void *addr, size_t len) {
    if (refused(c_munmap)) return -1;
    // The program's pages given back (a mode set, the end): the picture it
    // leaves, where the settings ask for one.
    const uint8_t *from = static_cast<const uint8_t *>(addr);
    if (dseg.framebuf != nullptr && dseg.framebuf >= from && dseg.framebuf < from + len) monitor::pagesgoing();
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

// Only a page plays sounds itself; everywhere else the players are looked
// for on the path, as on a board.
int playsound(const char *name) {
    if (refused(c_playsound)) return -1;
#if defined(__EMSCRIPTEN__)
    if (page::on()) return page::playsound(name);
#endif
    (void)name;
    errno = ENOSYS;
    return -1;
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
    if (sig == SIGALRM && input::now().timer != nullptr) input::now().timer(handler, nullptr);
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
    // The fatal signals' handler dies of its signal: the picture the program
    // left first. (A stop goes on.)
    if (sig != SIGTSTP && sig != SIGCHLD) monitor::pagesgoing();
    return ::raise(sig);
}

int setitimer(int which, const struct itimerval *value) {
    if (refused(c_setitimer)) return -1;
    if (which == ITIMER_REAL && input::now().timer != nullptr) {
        input::now().timer(nullptr, value);
        return 0;
    }
    return ::setitimer(PIRT_ITIMER(which), value, nullptr);
}

int clock_gettime(clockid_t clock, struct timespec *ts) {
    if (refused(c_clock_gettime)) return -1;
    input::breathe();
    if (simclock::gettime(clock, *ts)) return 0;
    return ::clock_gettime(clock, ts);
}

// Returns the error number as the C library's does (not -1 and errno).
int clock_nanosleep(clockid_t clock, int flags, const struct timespec *until) {
    if (refused(c_clock_nanosleep)) return errno;
    seam.lastsleep = {clock, flags, *until};
    if (session::sleep(clock, flags, *until)) return 0;
    if (input::now().sleep != nullptr) {
        input::now().sleep(clock, flags, *until);
        return 0;
    }
    return simclock::nap(clock, flags, *until);
}

int gettimeofday(struct timeval *tv) {
    if (refused(c_gettimeofday)) return -1;
    input::breathe();
    return simclock::timeofday(*tv) ? 0 : ::gettimeofday(tv, nullptr);
}

}  // namespace pf
