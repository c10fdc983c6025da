// The product's seam: each call goes straight to libc.
#include "platform.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pf {

int open(const char *path, int flags) { return ::open(path, flags); }
int creat(const char *path, mode_t mode) { return ::creat(path, mode); }
int close(int fd) { return ::close(fd); }
ssize_t read(int fd, void *buf, size_t n) { return ::read(fd, buf, n); }
ssize_t write(int fd, const void *buf, size_t n) { return ::write(fd, buf, n); }
off_t lseek(int fd, off_t offset, int whence) { return ::lseek(fd, offset, whence); }
int ioctl(int fd, unsigned long request, void *arg) { return ::ioctl(fd, request, arg); }
int dup2(int fd, int to) { return ::dup2(fd, to); }

void *mmap(void *addr, size_t len, int prot, int flags, int fd, off_t offset) {
    return ::mmap(addr, len, prot, flags, fd, offset);
}
int munmap(void *addr, size_t len) { return ::munmap(addr, len); }

int access(const char *path, int mode) { return ::access(path, mode); }
int stat(const char *path, struct stat *st) { return ::stat(path, st); }
int fstat(int fd, struct stat *st) { return ::fstat(fd, st); }
pid_t fork() { return ::fork(); }
int execv(const char *path, char *const argv[]) { return ::execv(path, argv); }
pid_t waitpid(pid_t pid, int *status, int options) { return ::waitpid(pid, status, options); }
void _exit(int status) { ::_exit(status); }
sighandler_t signal(int sig, sighandler_t handler) { return ::signal(sig, handler); }
int sigaction(int sig, const struct sigaction *action, struct sigaction *old) { return ::sigaction(sig, action, old); }
int sigprocmask(int how, const sigset_t *set, sigset_t *old) { return ::sigprocmask(how, set, old); }
int raise(int sig) { return ::raise(sig); }

int setitimer(int which, const struct itimerval *value) { return ::setitimer(static_cast<__itimer_which>(which), value, nullptr); }

int gettimeofday(struct timeval *tv) { return ::gettimeofday(tv, nullptr); }

}  // namespace pf
