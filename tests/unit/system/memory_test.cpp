// Goal: moves agree with their stated steps and fills with memset for every
// small length, every misalignment of both addresses and both directions of
// overlap; allocation failures are error 2 with their fallbacks.
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include "rig.h"

namespace {

constexpr int span = 160;
alignas(16) uint8_t arena[span + 64];
alignas(16) uint8_t expect[span + 64];

void pattern() {
    for (int i = 0; i < span + 64; ++i) arena[i] = expect[i] = static_cast<uint8_t>(i * 7 + 1);
}

// The move as its steps are stated: bytes until the source is on a 16-byte
// boundary, then groups of 16 each read whole before it is written, then
// the bytes left; forward when the destination is below the source, else
// backward from the ends.
void statedmove(uint8_t *d, const uint8_t *s, uint32_t n) {
    auto misaligned = [](const uint8_t *p) { return (reinterpret_cast<uintptr_t>(p) & 15) != 0; };
    uint8_t g[16];
    if (d == s) return;
    if (d < s) {
        for (; misaligned(s) && n != 0; --n) *d++ = *s++;
        for (; n >= 16; n -= 16, d += 16, s += 16) {
            for (int i = 0; i < 16; ++i) g[i] = s[i];
            for (int i = 0; i < 16; ++i) d[i] = g[i];
        }
        for (; n != 0; --n) *d++ = *s++;
    } else {
        d += n;
        s += n;
        for (; misaligned(s) && n != 0; --n) *--d = *--s;
        for (; n >= 16; n -= 16) {
            d -= 16;
            s -= 16;
            for (int i = 0; i < 16; ++i) g[i] = s[i];
            for (int i = 0; i < 16; ++i) d[i] = g[i];
        }
        for (; n != 0; --n) *--d = *--s;
    }
}

TEST(Move, AgreesWithTheStatedStepsOnEveryShapeOfRange) {
    for (int n = 0; n <= 70; ++n)
        for (int s = 0; s < 20; ++s)
            for (int d = 0; d < 40; ++d) {  // disjoint and overlapping both ways
                pattern();
                intr100(arena + d, arena + s, n);
                statedmove(expect + d, expect + s, static_cast<uint32_t>(n));
                ASSERT_EQ(memcmp(arena, expect, sizeof arena), 0) << "n " << n << " s " << s << " d " << d;
            }
}

TEST(Move, ShiftsByOneWithoutRepeating) {
    uint8_t b[21];
    for (int i = 0; i < 21; ++i) b[i] = static_cast<uint8_t>(i);
    intr100(b + 1, b, 20);
    for (int i = 1; i < 21; ++i) EXPECT_EQ(b[i], i - 1);
    intr100(b, b + 1, 20);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(b[i], i);
}

TEST(Fill, AgreesWithMemsetAndStoresTheLowByte) {
    for (int n = 0; n <= 70; ++n)
        for (int a = 0; a < 20; ++a) {
            pattern();
            intr101(arena + a, 0x1FF, n);
            memset(expect + a, 0xFF, static_cast<size_t>(n));
            ASSERT_EQ(memcmp(arena, expect, sizeof arena), 0) << "n " << n << " a " << a;
        }
}

TEST(MoveAndFill, CountsOf2To31OrMoreAreErrorTwoAndTouchNothing) {
    intr17(0);
    for (int32_t n : {-1, INT32_MIN, -16}) {
        pattern();
        intr100(arena + 1, arena, n);
        EXPECT_EQ(intr22(), 2) << n;
        intr101(arena, 0xAA, n);
        EXPECT_EQ(intr22(), 2) << n;
        EXPECT_EQ(memcmp(arena, expect, sizeof arena), 0) << n;
    }
    intr17(-1);
    EXPECT_EQ(rig::run([]() -> int32_t {
                  intr101(arena, 0, -1);
                  return 0;
              }),
              2);
}

TEST(Fill, LargeRangesMatchToo) {
    static uint8_t big[1 << 20], ref[1 << 20];
    for (int off : {0, 3, 15}) {
        memset(big, 1, sizeof big);
        memset(ref, 1, sizeof ref);
        intr101(big + off, 0x42, (1 << 20) - 37);
        memset(ref + off, 0x42, (1 << 20) - 37);
        EXPECT_EQ(memcmp(big, ref, sizeof big), 0);
        for (size_t i = 0; i < sizeof big; ++i) big[i] = static_cast<uint8_t>(i * 13);
        memcpy(ref, big, sizeof big);
        intr100(big + off, big + 7, (1 << 20) - 37);
        statedmove(ref + off, ref + 7, (1 << 20) - 37);
        EXPECT_EQ(memcmp(big, ref, sizeof big), 0);
    }
}

TEST(Blocks, AllocateResizeFree) {
    uint8_t *p = intr73(100);
    ASSERT_NE(p, nullptr);
    memset(p, 'x', 100);
    p = intr102(p, 100000);
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(p[i], 'x') << i;  // the contents move with it
    memset(p, 'y', 100000);
    uint8_t *z = intr102(p, 0);  // stays a live block, holding its first byte
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z[0], 'y');
    uint8_t *other = intr73(1);  // a live block is not handed out again
    EXPECT_NE(other, z);
    z = intr102(z, 10);
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z[0], 'y');
    intr74(other);
    intr74(z);
    EXPECT_EQ(dseg.errnum, 0);
}

TEST(Blocks, RefusedRequestsAreErrorTwo) {
    intr17(0);
    EXPECT_EQ(intr73(-1), nullptr);  // 4 GiB - 1
    EXPECT_EQ(intr22(), 2);
    uint8_t *p = intr73(16);
    memcpy(p, "contents", 9);
    EXPECT_EQ(intr102(p, -16), p);
    EXPECT_EQ(intr22(), 2);
    EXPECT_STREQ(reinterpret_cast<char *>(p), "contents");
    intr74(p);
    intr17(-1);
    EXPECT_EQ(rig::run([]() -> int32_t {
                  intr73(-1);
                  return 0;
              }),
              2);
}

}  // namespace
