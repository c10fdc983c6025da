#include "block.h"

#include <string.h>

#include "core/core.h"
#include "platform/platform.h"

namespace rt {

void blockout(const block &b, int fd) {
    *b.fill = 0;
    if (writeall(fd, b.data, static_cast<size_t>(b.size)) != static_cast<size_t>(b.size)) error(errio);
}

// Bytes that went out before a failure are not kept: a later flush sends
// only the rest, so nothing arrives twice.
void blockflush(const block &b, int fd) {
    if (*b.fill <= 0) return;
    size_t n = static_cast<size_t>(*b.fill), done = writeall(fd, b.data, n);
    if (done == n) {
        *b.fill = 0;
        return;
    }
    memmove(b.data, b.data + done, n - done);
    *b.fill = static_cast<int32_t>(n - done);
    error(errio);
}

}  // namespace rt
