// The operating-system seam. Every call the runtime makes to the kernel for
// files, terminals and devices goes through here, so that the simulated
// platform (sim/) can stand in for the Pi's devices on a PC. The product's
// implementation (forward.cpp) passes each call straight to libc.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <sys/time.h>
#include <sys/types.h>

namespace pf {

int open(const char *path, int flags);
int creat(const char *path, mode_t mode);
int close(int fd);
ssize_t read(int fd, void *buf, size_t n);
ssize_t write(int fd, const void *buf, size_t n);
off_t lseek(int fd, off_t offset, int whence);
int ioctl(int fd, unsigned long request, void *arg);
void *mmap(void *addr, size_t len, int prot, int flags, int fd, off_t offset);
// The time of day: behind the seam so that the date, the clock and the
// waits can be tested at a chosen time.
int gettimeofday(struct timeval *tv);

}  // namespace pf
