// The seam's calls, listed once. Each entry is
//   X(KIND, RESULT, NAME, (PARAMETERS), THE C LIBRARY'S CALL)
// where KIND is value (the call's result is returned) or noreturn.
// platform.h declares them from this list, forward.cpp passes each straight
// to the C library with the call given, and the simulated platform numbers
// and names them from it (it counts, refuses and serves each one itself).
#pragma once

#define PIRT_SEAM_ATTRIBUTE_value
#define PIRT_SEAM_ATTRIBUTE_noreturn [[noreturn]]
#define PIRT_SEAM_BODY_value(call) return call;
#define PIRT_SEAM_BODY_noreturn(call) call;

// glibc's setitimer takes its own enumeration in C++, other C libraries an int.
#if defined(__GLIBC__)
#define PIRT_ITIMER(which) static_cast<__itimer_which>(which)
#else
#define PIRT_ITIMER(which) (which)
#endif

#define PIRT_SEAM_CALLS(X)                                                                                   \
    /* files, terminals and devices */                                                                      \
    X(value, int, open, (const char *path, int flags), ::open(path, flags))                                      \
    X(value, int, creat, (const char *path, mode_t mode), ::creat(path, mode))                                   \
    X(value, int, close, (int fd), ::close(fd))                                                                  \
    X(value, ssize_t, read, (int fd, void *buf, size_t n), ::read(fd, buf, n))                                   \
    X(value, ssize_t, write, (int fd, const void *buf, size_t n), ::write(fd, buf, n))                           \
    X(value, off_t, lseek, (int fd, off_t offset, int whence), ::lseek(fd, offset, whence))                      \
    X(value, int, ioctl, (int fd, unsigned long request, void *arg), ::ioctl(fd, request, arg))                  \
    X(value, int, dup2, (int fd, int to), ::dup2(fd, to))                                                        \
    X(value, int, poll, (struct pollfd *fds, nfds_t n, int timeout), ::poll(fds, n, timeout))                    \
    /* a descriptor's status flags: the fatal signals' writes that may not wait */                        \
    X(value, int, fcntl, (int fd, int cmd, int arg), ::fcntl(fd, cmd, arg))                                      \
    /* the framebuffer's mapping */                                                                         \
    X(value, void *, mmap, (void *addr, size_t len, int prot, int flags, int fd, off_t offset),                  \
      ::mmap(addr, len, prot, flags, fd, offset))                                                           \
    X(value, int, munmap, (void *addr, size_t len), ::munmap(addr, len))                                         \
    /* the players that sound playback looks up and starts, and the */                                     \
    /* handler that collects them */                                                                        \
    X(value, int, access, (const char *path, int mode), ::access(path, mode))                                    \
    X(value, int, stat, (const char *path, struct stat *st), ::stat(path, st))                                   \
    X(value, int, fstat, (int fd, struct stat *st), ::fstat(fd, st))                                             \
    X(value, pid_t, fork, (), ::fork())                                                                          \
    X(value, int, execv, (const char *path, char *const argv[]), ::execv(path, argv))                            \
    X(value, pid_t, waitpid, (pid_t pid, int *status, int options), ::waitpid(pid, status, options))             \
    /* a sound the platform plays itself, in the background (0), before */                                \
    /* any player is looked for; a board has no such way (-1, ENOSYS) */                                  \
    X(value, int, playsound, (const char *name), (static_cast<void>(name), errno = ENOSYS, -1))               \
    X(noreturn, void, _exit, (int status), ::_exit(status))                                             \
    X(value, sighandler_t, signal, (int sig, sighandler_t handler), ::signal(sig, handler))                      \
    X(value, int, sigaction, (int sig, const struct sigaction *action, struct sigaction *old),                   \
      ::sigaction(sig, action, old))                                                                        \
    X(value, int, sigprocmask, (int how, const sigset_t *set, sigset_t *old), ::sigprocmask(how, set, old))      \
    X(value, int, raise, (int sig), ::raise(sig))                                                                \
    /* the interval timer that paces an emulated screen's presents */                                      \
    X(value, int, setitimer, (int which, const struct itimerval *value),                                         \
      ::setitimer(PIRT_ITIMER(which), value, nullptr))                                                    \
    /* the time of day, behind the seam so that dates, the clock and */                                    \
    /* the waits can be tested at a chosen time */                                                          \
    X(value, int, gettimeofday, (struct timeval *tv), ::gettimeofday(tv, nullptr))                      \
    /* the monotonic clock and its absolute sleeps, which pace frames */                                   \
    X(value, int, clock_gettime, (clockid_t clock, struct timespec *ts), ::clock_gettime(clock, ts))        \
    X(value, int, clock_nanosleep, (clockid_t clock, int flags, const struct timespec *until),              \
      ::clock_nanosleep(clock, flags, until, nullptr))
