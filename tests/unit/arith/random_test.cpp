// Goal: the generator is exactly the minimal-standard generator with
// multiplier 48271, with its ranges and seeds. Method: sequences from the
// fixed seed, an independent 64-bit implementation over many steps, and the
// stated steps of Schrage's method for every kind of seed and range.
#include <gtest/gtest.h>

#include "rig.h"

namespace {

TEST(Random, SequencesFromTheFixedSeed) {
    struct {
        int32_t range;
        std::vector<int32_t> values;
    } cases[] = {
        {100, {79, 36, 36, 11, 26, 24}},
        {1000, {279, 836, 936, 711, 126, 424}},
        {6, {1, 4, 4, 1, 4, 0}},
        {1, {0, 0, 0, 0, 0, 0}},
    };
    const int32_t seeds[] = {1595308279, 509837836, 219586936, 1849189711, 2078752126, 122984424};
    for (auto &c : cases) {
        EXPECT_EQ(intr1(0), 0);
        EXPECT_EQ(dseg.seed, 33049);
        for (size_t i = 0; i < c.values.size(); ++i) {
            EXPECT_EQ(intr1(c.range), c.values[i]) << c.range << " call " << i;
            EXPECT_EQ(dseg.seed, seeds[i]);
            EXPECT_EQ(intr2(), c.values[i]);  // the remainder of its division
        }
    }
}

TEST(Random, AgreesWithADirectImplementationOverManySteps) {
    for (int32_t start : {1, 33049, 2147483646, 123456789}) {
        intr79(start);
        uint64_t s = static_cast<uint32_t>(start);
        for (int i = 0; i < 200000; ++i) {
            s = s * 48271 % 2147483647;
            intr1(2147483647);
            ASSERT_EQ(static_cast<uint32_t>(dseg.seed), s) << "from " << start << " step " << i;
        }
    }
}

// The step and the remainder exactly as stated: Schrage's method and the
// division, both with sdiv. Returns the result; leaves seed and remainder.
int32_t stated(int32_t &seed, int32_t range, int32_t &remain) {
    pirt_divres d = sdiv(seed, 44488);
    int32_t t = static_cast<int32_t>(48271u * static_cast<uint32_t>(d.rem) - 3399u * static_cast<uint32_t>(d.quot));
    if (t < 0) t = static_cast<int32_t>(static_cast<uint32_t>(t) + 2147483647u);
    seed = t;
    pirt_divres r = sdiv(seed, range);
    remain = r.rem;
    return r.rem;
}

// Any seed a program can set and any range that does not re-seed from the
// clock: the edges of the seed's normal span and beyond it, then a long
// run of random pairs.
TEST(Random, EverySeedAndRangeAsTheStatedSteps) {
    const int32_t seeds[] = {0, 1, 2, 44487, 44488, 44489, 1073741824, 2147483645, 2147483646, 2147483647,
                             -1, -2, -44488, -2147483647, INT32_MIN};
    const int32_t ranges[] = {1, 2, 3, 7, 100, 44488, 65536, 2147483646, 2147483647};
    auto check = [](int32_t seed, int32_t range) {
        int32_t want = seed, remain;
        int32_t result = stated(want, range, remain);
        dseg.seed = seed;
        ASSERT_EQ(intr1(range), result) << seed << " in " << range;
        ASSERT_EQ(dseg.seed, want) << seed << " in " << range;
        ASSERT_EQ(intr2(), remain) << seed << " in " << range;
    };
    for (int32_t seed : seeds)
        for (int32_t range : ranges) check(seed, range);
    uint64_t x = 0x9E3779B97F4A7C15u;
    for (int i = 0; i < 1000000; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        int32_t range = static_cast<int32_t>(x >> 32);
        if (range <= 0) range = (range & 0xFF) + 1;  // small ones too
        check(static_cast<int32_t>(x), range);
    }
}

TEST(Random, SeedsAndTheirEdges) {
    intr79(0);
    EXPECT_EQ(dseg.seed, 1073741824);
    intr1(10);
    EXPECT_EQ(dseg.seed, 1073765959);
    intr79(2147483647);
    intr1(10);
    EXPECT_EQ(dseg.seed, 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(intr1(1000), 0);
    EXPECT_EQ(dseg.seed, 0);
}

TEST(Random, ClockSeedsEachRunAndNegativeRanges) {
    sim::clock(1000, 3, 0);  // 1000000003 us: bit 2 is set, bit 31 clear
    rig::run([]() -> int32_t { return 0; });
    EXPECT_EQ(dseg.seed, (1000000003 | 4) & 0x7FFFFFFF);
    sim::clock(4000, 0, 0);  // 4000000000 modulo 2^32 has bit 31 set
    int32_t v = intr1(-100);
    uint64_t s = ((4000000000u | 4u) & 0x7FFFFFFFu) * uint64_t{48271} % 2147483647;
    EXPECT_EQ(static_cast<uint32_t>(dseg.seed), s);
    EXPECT_EQ(v, static_cast<int32_t>(s % 100));
}

}  // namespace
