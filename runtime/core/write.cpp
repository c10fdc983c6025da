// The one way the runtime writes bytes that must arrive: the file device,
// the printers and the console all go through it.
#include <errno.h>
#include <fcntl.h>

#include "core.h"
#include "platform/platform.h"

namespace rt {

// A write that a signal interrupts (the emulated screen's timer, a printer
// waiting for paper) or that takes only part of the bytes (a pipe, a
// terminal, a slow device) goes on with the rest. Safe in a signal handler:
// only write is called.
size_t writeall(int fd, const void *data, size_t n) {
    const uint8_t *p = static_cast<const uint8_t *>(data);
    size_t done = 0;
    while (done < n) {
        ssize_t r = pf::write(fd, p + done, n - done);
        if (r > 0) {
            done += static_cast<size_t>(r);
        } else if (r < 0 && errno == EINTR) {
            continue;
        } else {
            break;  // a real failure, or a device that takes nothing
        }
    }
    return done;
}

// The descriptor made non-blocking for the write and put back after, so
// that a reader who stopped reading (a pipe, a stopped terminal or viewer,
// a printer out of paper) holds nothing up: what does not go at once is
// dropped. The flags are the open file's, which other processes share (a
// shell's terminal): they are never left changed.
size_t writenowait(int fd, const void *data, size_t n) {
    int flags = pf::fcntl(fd, F_GETFL, 0);
    if (flags < 0) return 0;
    bool set = (flags & O_NONBLOCK) == 0 && pf::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
    if ((flags & O_NONBLOCK) == 0 && !set) return 0;  // it would wait: nothing is written
    size_t done = writeall(fd, data, n);
    if (set) pf::fcntl(fd, F_SETFL, flags);
    return done;
}

}  // namespace rt
