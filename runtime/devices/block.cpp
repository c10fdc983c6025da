#include "block.h"

#include "core/core.h"
#include "platform/platform.h"

namespace rt {

void blockout(const block &b, int fd) {
    *b.fill = 0;
    if (pf::write(fd, b.data, b.size) != b.size) error(errio);
}

void blockflush(const block &b, int fd) {
    if (*b.fill <= 0) return;
    if (pf::write(fd, b.data, *b.fill) == *b.fill)
        *b.fill = 0;
    else
        error(errio);
}

}  // namespace rt
