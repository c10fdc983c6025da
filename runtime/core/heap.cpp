// The frame and heap area: handed out upward by the heap pointer, given back
// by procedure returns (compiled code resets the pointer) and by each run.
//
// A reservation that would reach heaphi raises error 2. When that error is
// not trapped the reservation is refused: the heap pointer stays where it
// was and the result is 0, the fallback of every allocation. The pointer
// therefore never passes heaphi through these routines, and nothing they or
// a later call write can land outside the area.
#include "core.h"

namespace rt {

void restart() {
    dseg.heapptr = heaplo;
    dseg.heaphi = heaplo + PIRT_HEAPSIZE;
}

}  // namespace rt

namespace {

using rt::addr;
using rt::ptr;
using rt::storeword;

// Claims bytes at the heap pointer; 0 (after error 2) when the heap pointer
// would not stay strictly below heaphi or the sum leaves 32 bits, and when
// it lies below the area (intrinsic 21 takes any address).
uint8_t *claim(uint64_t bytes) {
    uint64_t end = uint64_t{addr(dseg.heapptr)} + bytes;
    if (end >= addr(dseg.heaphi) || addr(dseg.heapptr) < addr(heaplo)) {
        rt::error(rt::errmemory);
        return nullptr;
    }
    uint8_t *block = dseg.heapptr;
    dseg.heapptr = ptr(static_cast<uint32_t>(end));
    return block;
}

uint64_t roundup4(uint64_t n) { return (n + 3) & ~uint64_t{3}; }

// mkarray's walk, depth first: a level's block, then the whole subtree of
// each of its cells in turn. One recursion per level, so the levels are
// bounded (far beyond what a program declares).
constexpr int32_t maxlevels = 64;
const int32_t *dims;
int32_t elemsize;

uint64_t blocksize(int32_t level) {
    uint64_t count = static_cast<uint32_t>(dims[level - 1]);
    if (level < dseg.levmax) return count * (elemsize == 8 ? 8 : 4);
    return count * static_cast<uint64_t>(elemsize);
}

// Builds level `level` below the parent cell; false when the area is full.
bool build(int32_t level, uint8_t *parent) {
    if (elemsize == 8) storeword(parent + 4, 0x3FF00000);
    uint8_t *block = claim(blocksize(level));
    if (block == nullptr) return false;
    storeword(parent, addr(block));
    if (level == dseg.levmax) return true;
    uint32_t cell = elemsize == 8 ? 8 : 4;
    uint32_t count = static_cast<uint32_t>(dims[level - 1]);
    for (uint32_t i = 0; i < count; ++i)
        if (!build(level + 1, block + i * cell)) return false;
    return true;
}

}  // namespace

extern "C" {

uint8_t *intr3(int32_t bytes) {
    uint32_t size = static_cast<uint32_t>(bytes);
    uint64_t rounded = roundup4(uint64_t{addr(dseg.heapptr)} + size) - addr(dseg.heapptr);
    return claim(rounded);
}

double intr46(int32_t count) {
    uint8_t *block = claim(uint64_t{8} * static_cast<uint32_t>(count));
    uint64_t bits = 0x3FF00000ull << 32 | addr(block);
    double d;
    __builtin_memcpy(&d, &bits, sizeof d);
    return d;
}

uint8_t *mkarray(const int32_t *dimensions, int32_t n, int32_t size, int32_t offset) {
    uint8_t *variable = ptr(addr(dseg.baseary) + static_cast<uint32_t>(offset));
    dseg.baseadr = dseg.heapptr;
    if (n < 1 || n > maxlevels) {
        rt::error(rt::errmemory);
        return nullptr;
    }
    dims = dimensions;
    elemsize = (size == 1 || size == 8) ? size : 4;
    dseg.levmax = n;
    if (!build(1, variable)) {
        // Nothing of a half-built array is kept.
        dseg.heapptr = dseg.baseadr;
        storeword(variable, 0);
        return nullptr;
    }
    // Blocks follow each other unaligned; only the end is rounded up.
    dseg.heapptr = ptr(static_cast<uint32_t>(roundup4(addr(dseg.heapptr))));
    return dseg.baseadr;
}

// Past the limit the bytes left are negative; below the area there are none
// to give (a reservation is refused there).
int32_t intr18(void) {
    if (addr(dseg.heapptr) < addr(heaplo)) return 0;
    return static_cast<int32_t>(addr(dseg.heaphi) - addr(dseg.heapptr));
}
uint8_t *intr20(void) { return dseg.heapptr; }
void intr21(uint8_t *p) { dseg.heapptr = p; }

}  // extern "C"
