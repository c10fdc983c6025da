// Goal: conversions to integers round to even and saturate with error 9, the
// square root checks for a NaN with error 10, and the library functions take
// their arguments in source order: atan2(y, x), fmod(a, b), pow(a, b).
#include <gtest/gtest.h>

#include <fenv.h>
#include <math.h>

#include "rig.h"

namespace {

TEST(Reals, ToIntegerRoundsToEvenAndSaturates) {
    intr17(0);
    struct {
        double x;
        int32_t n;
        bool error;
    } cases[] = {
        {2.5, 2, false},          {3.5, 4, false},       {-3.5, -4, false},
        {-2.5, -2, false},        {0.49999999999999994, 0, false},
        {2147483647.4, INT32_MAX, false}, {2147483647.5, INT32_MAX, true},
        {-2147483648.5, INT32_MIN, false}, {-2147483649.0, INT32_MIN, true},
        {1.0e10, INT32_MAX, true}, {-1.0e10, INT32_MIN, true},
        {NAN, 0, true},            {INFINITY, INT32_MAX, true}, {-INFINITY, INT32_MIN, true},
        {-0.0, 0, false},
    };
    for (auto c : cases) {
        EXPECT_EQ(intr50(c.x), c.n) << c.x;
        EXPECT_EQ(intr22(), c.error ? 9 : 0) << c.x;
    }
    intr17(-1);
    EXPECT_EQ(rig::run([]() -> int32_t { return intr50(1e10); }), 9);
}

TEST(Reals, ConversionLeavesTheFlagsAndTheRoundingMode) {
    // Rounding 2.5 is inexact, but the conversion raises no flag of its own
    // for it and clears none: the flags stay as they were, and one left
    // raised by an earlier operation is no error of the conversion's.
    for (int before : {0, FE_INEXACT, FE_INVALID}) {
        feclearexcept(FE_ALL_EXCEPT);
        if (before != 0) feraiseexcept(before);
        EXPECT_EQ(intr50(2.5), 2);
        EXPECT_EQ(fetestexcept(FE_ALL_EXCEPT), before);
        EXPECT_EQ(fegetround(), FE_TONEAREST);
    }
    EXPECT_EQ(dseg.errnum, 0);
}

TEST(Reals, SquareRootOfWhatHasNone) {
    intr17(0);
    EXPECT_TRUE(isnan(intr53(-1.0)));
    EXPECT_EQ(intr22(), 10);
    EXPECT_TRUE(isnan(intr53(NAN)));
    EXPECT_EQ(intr22(), 10);
    EXPECT_TRUE(isnan(intr53(-INFINITY)));
    EXPECT_EQ(intr22(), 10);
    double z = intr53(-0.0);
    EXPECT_TRUE(z == 0.0 && signbit(z));
    EXPECT_EQ(intr53(INFINITY), INFINITY);
    EXPECT_EQ(intr53(2.0), sqrt(2.0));
    EXPECT_EQ(intr22(), 0);
    intr17(-1);
    EXPECT_EQ(rig::run([]() -> int32_t { return static_cast<int32_t>(intr53(-4.0)); }), 10);
}

TEST(Reals, LibraryFunctionsAndArgumentOrder) {
    EXPECT_EQ(intr49(INT32_MIN), -2147483648.0);
    double a = intr51(-0.0);
    EXPECT_TRUE(a == 0.0 && !signbit(a));
    EXPECT_TRUE(isnan(intr51(NAN)));
    EXPECT_EQ(intr57(1.0, 0.0), M_PI / 2);
    EXPECT_EQ(intr57(0.0, -1.0), M_PI);
    EXPECT_EQ(intr58(7.5, 2.0), 1.5);
    EXPECT_EQ(intr58(-7.5, 2.0), -1.5);
    EXPECT_EQ(intr66(2.0, 10.0), 1024.0);
    EXPECT_TRUE(isnan(intr66(-8.0, 1.0 / 3.0)));
    EXPECT_EQ(intr54(0.0), -INFINITY);
    EXPECT_EQ(intr59(1000.0), 3.0);
    EXPECT_EQ(intr64(-1.5), -2.0);
    EXPECT_EQ(intr65(-1.5), -1.0);
    struct {
        double (*f)(double);
        double (*lib)(double);
    } same[] = {{intr54, log},  {intr55, exp},  {intr56, sin},  {intr60, cos},
                {intr61, tan},  {intr62, asin}, {intr63, acos}, {intr59, log10}};
    for (auto s : same)
        for (double x : {0.25, 0.5, 0.75}) EXPECT_EQ(s.f(x), s.lib(x));
    EXPECT_EQ(dseg.errnum, 0);  // none of these reports anything
}

}  // namespace
