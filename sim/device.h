// The devices the simulated platform serves, by descriptor. Each kind of
// device is one record of the seam's calls it answers itself, as the kernel
// keeps a file's operations in one record (file_operations); the record is
// set for a descriptor when the device is opened and found by the
// descriptor at every call after. A null operation, and a descriptor with
// no record (a file of the machine's), is the system's own call: the
// devices' descriptors are memory files and pipes, which it serves.
#pragma once

#include <poll.h>
#include <stddef.h>
#include <sys/types.h>

namespace device {

struct ops {
    const char *name;
    ssize_t (*read)(int fd, void *buf, size_t n);
    ssize_t (*write)(int fd, const void *buf, size_t n);
    int (*ioctl)(int fd, unsigned long request, void *arg);
    int (*poll)(struct pollfd *fds, nfds_t n, int timeout);
    // Before a mapping of len bytes from offset: false (errno set) where the
    // device has no such memory.
    bool (*mapping)(size_t len, off_t offset);
};

// The descriptor is d's from now on; null: no device (a file, or closed).
void attach(int fd, const ops *d);
const ops *of(int fd);
// Every descriptor forgotten (the platform's reset).
void detachall();

}  // namespace device
