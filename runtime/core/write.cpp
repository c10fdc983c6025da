// The one way the runtime writes bytes that must arrive: the file device,
// the printers and the console all go through it.
#include <errno.h>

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

}  // namespace rt
