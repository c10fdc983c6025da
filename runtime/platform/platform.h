// The operating-system seam. Every call the runtime makes to the kernel goes
// through here, so that the simulated platform (sim/) can stand in for the
// Pi's devices on a PC, see every call and refuse any of them. The product's
// implementation (forward.cpp) passes each call straight to libc.
#pragma once

#include <signal.h>
#include <stddef.h>
#include <stdint.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/types.h>

namespace pf {

// Files, terminals and devices.
int open(const char *path, int flags);
int creat(const char *path, mode_t mode);
int close(int fd);
ssize_t read(int fd, void *buf, size_t n);
ssize_t write(int fd, const void *buf, size_t n);
off_t lseek(int fd, off_t offset, int whence);
int ioctl(int fd, unsigned long request, void *arg);
int dup2(int fd, int to);

// The framebuffer's mapping.
void *mmap(void *addr, size_t len, int prot, int flags, int fd, off_t offset);
int munmap(void *addr, size_t len);

// Processes: the players that sound playback looks up on the search path
// and starts, and the handler that collects them.
int access(const char *path, int mode);
int stat(const char *path, struct stat *st);
int fstat(int fd, struct stat *st);
pid_t fork();
int execv(const char *path, char *const argv[]);
pid_t waitpid(pid_t pid, int *status, int options);
[[noreturn]] void _exit(int status);
sighandler_t signal(int sig, sighandler_t handler);
int sigaction(int sig, const struct sigaction *action, struct sigaction *old);
int sigprocmask(int how, const sigset_t *set, sigset_t *old);
int raise(int sig);

// The interval timer that paces an emulated screen's presents.
int setitimer(int which, const struct itimerval *value);

// The time of day: behind the seam so that the date, the clock and the
// waits can be tested at a chosen time.
int gettimeofday(struct timeval *tv);

}  // namespace pf
