// Goal: software division agrees with the definition on every pairing of the
// edge values, signed division truncates toward zero with the remainder
// taking the dividend's sign, and division by zero is error 1 with its
// fallback. Method: compare with the hardware's division where it is defined.
#include <gtest/gtest.h>

#include "arith/arith.h"
#include "rig.h"

namespace {

// Values sit at both ends of the range and around the 16-bit and sign-bit boundaries; each serves
// as dividend and as divisor, 19 x 18 = 342 pairs once zero divisors are skipped.
constexpr uint32_t edges[] = {0,          1,          2,          3,          7,
                              10,         0x10,       0xFF,       0x100,      12345,
                              0xFFFF,     0x10000,    0x7FFFFFFE, 0x7FFFFFFF, 0x80000000,
                              0x80000001, 0xFFFFFFFD, 0xFFFFFFFE, 0xFFFFFFFF};

TEST(Udiv, EveryPairingOfEdgeValues) {
    for (uint32_t n : edges)
        for (uint32_t d : edges) {
            // The expected value comes from the built-in operators, which are undefined for a zero
            // divisor.
            if (d == 0) continue;
            rt::udivres r = rt::udiv(n, d);
            EXPECT_EQ(r.quot, n / d) << n << " / " << d;
            EXPECT_EQ(r.rem, n % d) << n << " % " << d;
        }
}

TEST(Udiv, PseudoRandomOperandsOfEveryWidth) {
    uint32_t x = 12345;
    for (int i = 0; i < 20000; ++i) {
        x = x * 1103515245u + 12345u;
        uint32_t n = x;
        x = x * 1103515245u + 12345u;
        // The shift varies the divisor's width, and the bit ORed in keeps it from being zero: at i
        // = 31, x >> 31 is 0 or 1 and 1 << 3 is 8, so d is 8 or 9.
        uint32_t d = (x >> (i % 32)) | 1u << (i % 7);
        rt::udivres r = rt::udiv(n, d);
        ASSERT_EQ(r.quot, n / d) << n << " / " << d;
        ASSERT_EQ(r.rem, n % d) << n << " % " << d;
    }
}

TEST(Udiv, ByZeroIsErrorOneWithQuotientZero) {
    // Each test starts with every trap set; with them cleared the error is recorded for intr22 to
    // read and the call returns.
    intr17(0);
    rt::udivres r = rt::udiv(77, 0);
    EXPECT_EQ(r.quot, 0u);
    EXPECT_EQ(r.rem, 77u);
    EXPECT_EQ(intr22(), 1);
}

TEST(Sdiv, TruncatesTowardZero) {
    // Quotients are written out because INT32_MIN / -1 overflows in C++; here it must wrap to
    // INT32_MIN with remainder 0.
    struct {
        int32_t a, b, q, r;
    } cases[] = {
        {7, 2, 3, 1},    {-7, 2, -3, -1}, {7, -2, -3, 1},      {-7, -2, 3, -1},
        {INT32_MIN, -1, INT32_MIN, 0},    {INT32_MIN, 1, INT32_MIN, 0},
        {INT32_MIN, 2, -1073741824, 0},   {INT32_MAX, -1, -INT32_MAX, 0},
        {0, 5, 0, 0},    {5, 9, 0, 5},    {-5, 9, 0, -5},
    };
    for (auto c : cases) {
        for (auto f : {sdiv, sdivx}) {
            pirt_divres d = f(c.a, c.b);
            EXPECT_EQ(d.quot, c.q) << c.a << " / " << c.b;
            EXPECT_EQ(d.rem, c.r) << c.a << " / " << c.b;
            // intr2 gives the latest division's remainder, so it is read before the next call.
            EXPECT_EQ(intr2(), c.r);
        }
    }
    EXPECT_EQ(dseg.errnum, 0);
}

TEST(Sdiv, ByZeroUntrappedGivesZeroAndKeepsTheDividendAsRemainder) {
    intr17(0);
    pirt_divres d = sdiv(-5, 0);
    EXPECT_EQ(d.quot, 0);
    EXPECT_EQ(d.rem, -5);
    EXPECT_EQ(intr2(), -5);
    EXPECT_EQ(intr22(), 1);
    intr17(-1);
    // With traps set again the division ends the run with error number 1; had it returned, the
    // result would be 0 + 100.
    EXPECT_EQ(rig::run([]() -> int32_t { return sdiv(1, 0).quot + 100; }), 1);
}

TEST(Helpers, AbsSwapAndSignExtend) {
    // intr4 swaps the bytes within each 16-bit half; intr5 extends the low byte's sign, so 383
    // (0x17F) gives 127.
    struct {
        int32_t (*f)(int32_t);
        int32_t in, out;
    } cases[] = {
        {intr0, -5, 5},           {intr0, 0, 0},           {intr0, 9, 9},
        {intr0, INT32_MIN, INT32_MIN},
        {intr4, 0x12345678, 0x34127856}, {intr4, 0x1234, 0x3412}, {intr4, 255, 65280},
        {intr4, -1, -1},
        {intr5, 128, -128},       {intr5, 383, 127},       {intr5, 255, -1},
        {intr5, -2, -2},          {intr5, 0x7F, 0x7F},
    };
    for (auto c : cases) EXPECT_EQ(c.f(c.in), c.out) << c.in;
}

}  // namespace
