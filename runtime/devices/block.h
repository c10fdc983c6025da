// A block buffer: output bytes collect in a fixed block and go out in one
// write when it is full; a flush writes what is waiting. Device 3's buffered
// output (1024 bytes) and device 5 (256) are block buffers over fields of the
// state record.
#pragma once

#include <stdint.h>

namespace rt {

struct block {
    uint8_t *data;
    int32_t size;
    int32_t *fill;  // bytes waiting
};

// Writes a full block and empties it. Interrupted and short writes go on
// with the rest; a real failure loses the block and raises error 3.
void blockout(const block &b, int fd);

// Adds a byte; a full block is written at once. Inline: it runs per byte.
inline void blockput(const block &b, int fd, uint8_t byte) {
    b.data[(*b.fill)++] = byte;
    if (*b.fill >= b.size) blockout(b, fd);
}

// Writes the bytes waiting. A real failure keeps those not yet written for
// the next flush and raises error 3.
void blockflush(const block &b, int fd);

}  // namespace rt
