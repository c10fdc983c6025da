// Goal: the generator is exactly the minimal-standard generator with
// multiplier 48271, with its ranges and seeds. Method: sequences from the
// fixed seed, and an independent 64-bit implementation over many steps.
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
