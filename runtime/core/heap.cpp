// The frame and heap area: handed out upward by the heap pointer, given back
// by procedure returns (compiled code resets the pointer) and by each run.
#include "core.h"

namespace rt {

void restart() {
    dseg.heapptr = heaplo;
    dseg.heaphi = heaplo + PIRT_HEAPSIZE;
}

}  // namespace rt

namespace {

uint32_t addr(const uint8_t *p) { return reinterpret_cast<uintptr_t>(p); }
uint8_t *ptr(uint32_t a) { return reinterpret_cast<uint8_t *>(static_cast<uintptr_t>(a)); }

// A reservation must leave the heap pointer strictly below heaphi.
void checkroom() {
    if (addr(dseg.heapptr) >= addr(dseg.heaphi)) rt::error(2);
}

}  // namespace

extern "C" {

uint8_t *intr3(int32_t bytes) {
    uint8_t *block = dseg.heapptr;
    dseg.heapptr = ptr((addr(block) + static_cast<uint32_t>(bytes) + 3) & ~3u);
    checkroom();
    return block;
}

double intr46(int32_t count) {
    uint8_t *block = dseg.heapptr;
    dseg.heapptr = ptr(addr(block) + 8 * static_cast<uint32_t>(count));
    checkroom();
    uint64_t bits = 0x3FF00000ull << 32 | addr(block);
    double d;
    __builtin_memcpy(&d, &bits, sizeof d);
    return d;
}

int32_t intr18(void) { return static_cast<int32_t>(addr(dseg.heaphi) - addr(dseg.heapptr)); }
int32_t intr19(void) { return dseg.rerunf; }
uint8_t *intr20(void) { return dseg.heapptr; }
void intr21(uint8_t *p) { dseg.heapptr = p; }
void intr25(int32_t flag) { dseg.rerunf = flag; }

}  // extern "C"
