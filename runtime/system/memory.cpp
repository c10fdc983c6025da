// Raw memory: moves and byte fills by the C library, fills of halfwords and
// words here in 16-byte groups once the address is on a 16-byte boundary,
// and blocks from the system allocator with its failures as error 2.
#include <stdlib.h>
#include <string.h>

#include "core/core.h"
#include "system.h"

namespace {

// Four words, moved as one unit (one vector register where there is one).
typedef uint32_t group __attribute__((vector_size(16), aligned(1)));
static_assert(sizeof(group) == 16);

uintptr_t misalign(const uint8_t *p) { return reinterpret_cast<uintptr_t>(p) & 15; }

// Elements one at a time up to a 16-byte boundary, then whole groups (g
// holds the element repeated), then the elements left over.
// Inlined into each member of the family: a call would cost a short fill
// more than its stores.
template <class element>
[[gnu::always_inline]] inline void fill(uint8_t *a, element value, uint32_t count, group g) {
    for (; misalign(a) != 0; a += sizeof value, --count) {
        if (count == 0) return;
        __builtin_memcpy(a, &value, sizeof value);
    }
    constexpr uint32_t pergroup = 16 / sizeof(element);
    uint32_t groups = count / pergroup;
    for (; groups >= 4; groups -= 4, a += 64) {
        __builtin_memcpy(a, &g, 16);
        __builtin_memcpy(a + 16, &g, 16);
        __builtin_memcpy(a + 32, &g, 16);
        __builtin_memcpy(a + 48, &g, 16);
    }
    for (; groups != 0; --groups, a += 16) __builtin_memcpy(a, &g, 16);
    for (count %= pergroup; count != 0; --count, a += sizeof value) __builtin_memcpy(a, &value, sizeof value);
}

}  // namespace

namespace rt {

// The C library's fill stores the same bytes, with the widest stores the
// machine has (it picks them at start-up), and runs or tails of any length
// cost it less than the group loop below.
void fillbytes(uint8_t *a, uint8_t value, uint32_t count) { memset(a, value, count); }

void fillwords(uint8_t *a, uint32_t value, uint32_t count) {
    fill<uint32_t>(a, value, count, group{} + value);
}

void fillhalfwords(uint8_t *a, uint32_t value, uint32_t count) {
    uint16_t h = static_cast<uint16_t>(value);
    fill<uint16_t>(a, h, count, group{} + uint32_t{h} * 0x10001u);
}

}  // namespace rt

extern "C" {

// A count of 2^31 bytes or more (a negative one) would reach past every area
// of a 32-bit process: error 2, and nothing is moved or filled.
void intr100(uint8_t *d, const uint8_t *s, int32_t count) {
    if (count < 0) {
        rt::error(rt::errmemory);
        return;
    }
    // Moved by the C library: its result is the move's, byte for byte, for
    // every overlap, as is that of the stated way (bytes up to the source's
    // 16-byte boundary, then groups each read before it is written, forward
    // when the destination is below the source, else backward); it aligns the
    // side that suits the machine and uses its widest registers.
    if (d != s) memmove(d, s, static_cast<uint32_t>(count));
}

void intr101(uint8_t *a, int32_t value, int32_t count) {
    if (count < 0) {
        rt::error(rt::errmemory);
        return;
    }
    rt::fillbytes(a, static_cast<uint8_t>(value), static_cast<uint32_t>(count));
}

uint8_t *intr73(int32_t count) {
    void *p = malloc(static_cast<uint32_t>(count));
    if (p == nullptr) rt::error(rt::errmemory);
    return static_cast<uint8_t *>(p);
}

void intr74(uint8_t *p) { free(p); }

// A resize to 0 bytes keeps a live block of the smallest size instead of
// letting the allocator release it: the caller gets an address it still owns
// and may free or resize later, never one already given back.
uint8_t *intr102(uint8_t *p, int32_t count) {
    uint32_t n = static_cast<uint32_t>(count);
    void *q = realloc(p, n == 0 ? 1 : n);
    if (q == nullptr) {
        rt::error(rt::errmemory);
        return p;
    }
    return static_cast<uint8_t *>(q);
}

}  // extern "C"
