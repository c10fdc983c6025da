// Goal: reservations, the display and arrays in the frame and heap area, to
// the byte, and that a full area refuses instead of writing past its end.
// Method: runs through the rig; layouts are read back from the area.
#include <gtest/gtest.h>

#include <string.h>

#include "rig.h"

namespace {

uint32_t addr(const void *p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }
uint32_t word(const uint8_t *p) {
    uint32_t w;
    memcpy(&w, p, 4);
    return w;
}
uint32_t hiword(double d) {
    uint64_t b;
    memcpy(&b, &d, 8);
    return static_cast<uint32_t>(b >> 32);
}
uint32_t loword(double d) {
    uint64_t b;
    memcpy(&b, &d, 8);
    return static_cast<uint32_t>(b);
}

int32_t inrun(int32_t (*fn)()) { return rig::run(fn); }

TEST(Reserve, RoundsToWordsAndReportsWhatIsLeft) {
    inrun([]() -> int32_t {
        struct {
            int32_t bytes;
            uint32_t advance;
        } cases[] = {{5, 8}, {0, 0}, {4, 4}, {1, 4}, {3, 4}, {1000, 1000}};
        for (auto c : cases) {
            uint8_t *before = intr20();
            EXPECT_EQ(intr3(c.bytes), before);
            EXPECT_EQ(addr(intr20()) - addr(before), c.advance) << c.bytes;
        }
        EXPECT_EQ(intr18(), PIRT_HEAPSIZE - (8 + 0 + 4 + 4 + 4 + 1000));
        return 0;
    });
}

TEST(Reserve, EndingExactlyAtTheLimitFailsFourBelowSucceeds) {
    intr17(0);
    inrun([]() -> int32_t {
        EXPECT_EQ(intr3(PIRT_HEAPSIZE), nullptr);
        EXPECT_EQ(intr22(), 2);
        EXPECT_EQ(intr20(), heaplo);  // refused: nothing moved
        EXPECT_EQ(intr3(PIRT_HEAPSIZE - 4), heaplo);
        EXPECT_EQ(intr22(), 0);
        EXPECT_EQ(intr18(), 4);
        EXPECT_EQ(intr3(1), nullptr);  // rounds to 4: reaches the limit
        EXPECT_EQ(intr22(), 2);
        EXPECT_EQ(intr18(), 4);
        return 0;
    });
    intr17(-1);
    EXPECT_EQ(inrun([]() -> int32_t {
                  intr3(PIRT_HEAPSIZE);
                  return 0;
              }),
              2);
}

TEST(Reserve, CountsAreUnsignedAndCannotWrapPastTheEnd) {
    intr17(0);
    inrun([]() -> int32_t {
        intr3(16);
        EXPECT_EQ(intr3(-8), nullptr);  // 4294967288 bytes
        EXPECT_EQ(intr22(), 2);
        EXPECT_EQ(addr(intr20()), addr(heaplo) + 16);
        return 0;
    });
}

TEST(Reserve, RealsTakeEightBytesAndCarryTheHighWord) {
    intr17(0);
    inrun([]() -> int32_t {
        intr3(4);
        uint8_t *before = intr20();
        double d = intr46(3);
        EXPECT_EQ(loword(d), addr(before));
        EXPECT_EQ(hiword(d), 0x3FF00000u);
        EXPECT_GE(d, 1.0);
        EXPECT_LT(d, 2.0);
        EXPECT_EQ(addr(intr20()) - addr(before), 24u);
        d = intr46(PIRT_HEAPSIZE / 8);
        EXPECT_EQ(loword(d), 0u);
        EXPECT_EQ(intr22(), 2);
        EXPECT_EQ(addr(intr20()) - addr(before), 24u);
        return 0;
    });
}

TEST(Reserve, MarkAndReleaseThroughTheHeapPointer) {
    intr17(0);
    inrun([]() -> int32_t {
        uint8_t *mark = intr20();
        intr3(100);
        intr21(mark);
        EXPECT_EQ(intr20(), mark);
        intr21(dseg.heaphi + 8);  // unchecked
        EXPECT_EQ(intr18(), -8);
        EXPECT_EQ(intr3(0), nullptr);
        EXPECT_EQ(intr22(), 2);
        return 0;
    });
    intr25(5);
    EXPECT_EQ(intr19(), 5);
}

// The frame protocol as compiled code follows it: a main program at level 0
// calls a level-1 procedure, which calls a level-2 procedure; both reserve
// blocks and return, and the heap pointer is back where it was each time.
namespace frames {

uint8_t *seenbefore[2], *seenafter[2];

void inner() {  // level 2: one parameter, one local
    uint8_t *saved = dseg.base2;
    dseg.base2 = dseg.heapptr;
    dseg.heapptr += 8;
    int32_t *frame = reinterpret_cast<int32_t *>(dseg.base2);
    frame[1] = frame[0] * 2;
    intr3(40);
    *reinterpret_cast<int32_t *>(heaplo) = frame[1];  // the result cell
    dseg.heapptr = dseg.base2;
    dseg.base2 = saved;
}

void outer() {  // level 1: one parameter, two locals
    uint8_t *saved = dseg.base1;
    dseg.base1 = dseg.heapptr;
    dseg.heapptr += 12;
    int32_t *frame = reinterpret_cast<int32_t *>(dseg.base1);
    intr3(13);
    seenbefore[1] = intr20();
    *reinterpret_cast<int32_t *>(dseg.heapptr) = frame[0] + 1;  // argument of inner
    inner();
    seenafter[1] = intr20();
    frame[1] = *reinterpret_cast<int32_t *>(heaplo);
    *reinterpret_cast<int32_t *>(heaplo) = frame[1] + 1000;
    dseg.heapptr = dseg.base1;
    dseg.base1 = saved;
}

int32_t program() {
    dseg.base0 = dseg.heapptr;
    dseg.heapptr += 8;  // the result cell and one variable
    seenbefore[0] = intr20();
    *reinterpret_cast<int32_t *>(dseg.heapptr) = 20;
    outer();
    seenafter[0] = intr20();
    EXPECT_EQ(intr18(), PIRT_HEAPSIZE - 8);
    return *reinterpret_cast<int32_t *>(heaplo);
}

}  // namespace frames

TEST(Frames, ProceduresGiveBackEverythingTheyReserved) {
    EXPECT_EQ(inrun(frames::program), 1000 + 42);
    for (int level = 0; level < 2; ++level) EXPECT_EQ(frames::seenafter[level], frames::seenbefore[level]);
    EXPECT_EQ(dseg.base1, nullptr);  // restored
    EXPECT_EQ(dseg.base2, nullptr);
}

// Array layouts: offsets from H of each 32-bit word written.
struct layoutcase {
    std::vector<int32_t> dims;
    int32_t size;
    uint32_t after;                                  // heap pointer after, from H
    std::vector<std::pair<uint32_t, uint32_t>> cells;  // (offset, value - H or the word itself)
    bool reals;
};

TEST(Arrays, WorkedLayouts) {
    const uint32_t hi = 0x3FF00000;
    layoutcase cases[] = {
        {{2, 3}, 4, 32, {{0, 8}, {4, 20}}, false},
        {{2, 3}, 8, 64, {{0, 16}, {4, hi}, {8, 40}, {12, hi}}, true},
        {{2, 2, 3}, 1, 36, {{0, 8}, {4, 22}, {8, 16}, {12, 19}, {22, 30}, {26, 33}}, false},
        {{10}, 1, 12, {}, false},
        {{0}, 4, 0, {}, false},
        {{0, 5}, 4, 0, {}, false},
        {{3, 0}, 4, 12, {{0, 12}, {4, 12}, {8, 12}}, false},
        {{2}, 7, 8, {}, false},  // other sizes count as 4
    };
    for (auto &c : cases) {
        rt::resetstate();
        rig::run([]() -> int32_t { return 0; });
        dseg.heapptr = heaplo + 64;
        dseg.baseary = heaplo;
        uint8_t *h = dseg.heapptr;
        uint8_t *got = mkarray(c.dims.data(), static_cast<int32_t>(c.dims.size()), c.size, 8);
        EXPECT_EQ(got, h);
        EXPECT_EQ(word(heaplo + 8), addr(h));  // the variable
        if (c.reals) {
            EXPECT_EQ(word(heaplo + 12), hi);
        }
        EXPECT_EQ(addr(dseg.heapptr) - addr(h), c.after) << c.dims.size();
        for (auto [offset, value] : c.cells) {
            uint32_t w = word(h + offset);
            EXPECT_EQ(w == hi ? w : w - addr(h), value) << "offset " << offset;
        }
    }
}

TEST(Arrays, ElementsAreReachedThroughTheTree) {
    rig::run([]() -> int32_t {
        static const int32_t dims[] = {3, 4, 5};
        dseg.baseary = heaplo;
        intr3(8);  // the level-0 frame: the result cell and the variable
        mkarray(dims, 3, 4, 4);
        int32_t ***a = *reinterpret_cast<int32_t ****>(heaplo + 4);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 4; ++j)
                for (int k = 0; k < 5; ++k) a[i][j][k] = i * 100 + j * 10 + k;
        // Depth first: the data of (1, 0) follows the whole subtree of cell 0.
        EXPECT_EQ(reinterpret_cast<uint8_t *>(a[1][0]) - reinterpret_cast<uint8_t *>(a[0][3]), 20 + 16);
        EXPECT_EQ(a[2][3][4], 234);
        EXPECT_EQ(a[1][2][3], 123);
        return 0;
    });
}

TEST(Arrays, TooLargeIsRefusedWithoutWritingPastTheArea) {
    intr17(0);
    rig::run([]() -> int32_t {
        dseg.baseary = heaplo;
        uint8_t *h = intr20();
        // The last 16 bytes of the area carry a guard the array must not touch.
        intr21(dseg.heaphi - 64);
        memset(dseg.heaphi - 16, 0xAB, 16);
        static const int32_t dims[] = {4, 4};
        EXPECT_EQ(mkarray(dims, 2, 4, 0), nullptr);
        EXPECT_EQ(intr22(), 2);
        EXPECT_EQ(intr20(), dseg.heaphi - 64);
        EXPECT_EQ(word(heaplo), 0u);
        for (int i = 0; i < 16; ++i) EXPECT_EQ(dseg.heaphi[-16 + i], 0xAB);
        intr21(h);
        static const int32_t huge[] = {1 << 30};  // 2^32 bytes of data
        EXPECT_EQ(mkarray(huge, 1, 4, 0), nullptr);
        EXPECT_EQ(intr22(), 2);
        EXPECT_EQ(mkarray(dims, 0, 4, 0), nullptr);
        EXPECT_EQ(intr22(), 2);
        EXPECT_EQ(intr20(), h);
        return 0;
    });
    intr17(-1);
    EXPECT_EQ(rig::run([]() -> int32_t {
                  static const int32_t dims[] = {1 << 30};
                  mkarray(dims, 1, 4, 0);
                  return 0;
              }),
              2);
}

TEST(Heap, AHeapPointerBelowTheAreaReservesNothing) {
    rig::run([]() -> int32_t {
        intr17(0);
        uint8_t *below = reinterpret_cast<uint8_t *>(reinterpret_cast<uintptr_t>(heaplo) - 64);
        intr21(below);
        EXPECT_EQ(intr18(), 0);  // nothing left to give there
        EXPECT_EQ(intr3(8), nullptr);
        EXPECT_EQ(intr22(), 2);
        EXPECT_EQ(intr20(), below);  // the pointer as the program set it
        int32_t dims[] = {4};
        static uint8_t variable[8];
        dseg.baseary = variable;
        EXPECT_EQ(mkarray(dims, 1, 4, 0), nullptr);
        EXPECT_EQ(intr22(), 2);
        return 0;
    });
}

}  // namespace
