// Goal: reals read and written exactly as the runtime's algorithms make them,
// including where they differ from a correctly rounded conversion. Method:
// text given to and taken from device 8; rows are (value, form1, form2,
// expected text) and (input text, value).
#include <gtest/gtest.h>

#include <float.h>
#include <math.h>
#include <string.h>

#include "rig.h"

namespace {

using rig::give;
using rig::taken;

// Sets the format, empties device 8, writes v there and returns what arrived. The format stays set
// after the return, so a later intr48 without its own intr52 still uses it.
std::string written(double v, int32_t form1, int32_t form2) {
    intr52(form1, form2);
    give("");
    intr48(8, v);
    return taken();
}

// The raw 64 bits of d. Comparing these tells -0.0 from 0.0 and shows a difference of one unit in
// the last place, which == or a tolerance would hide.
uint64_t bits(double d) {
    uint64_t b;
    memcpy(&b, &d, 8);
    return b;
}

// A positive form1 is the least width before the point, sign included: -0.5 with 2, 2 gives
// "-0.50", while 12345.678 with 3 simply grows. Zero gives one digit and an exponent; a negative
// one gives an exponent that is a multiple of three after a part four wide. Digits past the
// fifteenth come out as zeros, and 99.5 without decimals gives 99 although 9.5 gives 10.
TEST(RealOut, FormatTable) {
    struct {
        double v;
        int32_t form1, form2;
        const char *text;
    } cases[] = {
        {1.0 / 3, 5, 5, "    0.33333"},
        {123.456, 0, 3, " 1.235E+002"},
        {-0.5, 2, 2, "-0.50"},
        {1.0 / 3, 5, 20, "    0.33333333333333300000"},
        {0.000123456789012345, 5, 20, "    0.00012345678901200000"},
        {1.0E20, 5, 2, "100000000000000000000.00"},
        {12345.678, 3, 2, "12345.68"},
        {-12.5, 1, 1, "-12.5"},
        {0.96, 1, 1, "1.0"},
        {0.3, 5, 0, "    0"},
        {0.7, 5, 0, "    1"},
        {2.5, 5, 0, "    3"},
        {9.5, 5, 0, "   10"},
        {99.5, 5, 0, "   99"},
        {0.95, 5, 1, "    1.0"},
        {-0.001, 5, 2, "   -0.00"},
        {0.0, 5, 2, "    0.00"},
        {0.0, 0, 3, " 0.000E+000"},
        {-0.0, 0, 2, " 0.00E+000"},
        {9.9999, 0, 2, " 1.00E+001"},
        {3.0, 0, 0, " 3E+000"},
        {123.456, -1, 2, " 123.46E+000"},
        {0.000123456, -1, 4, " 123.4560E-006"},
        {1.0E-5, -1, 2, "  10.00E-006"},
        {1234567.0, -3, 3, "   1.235E+006"},
        {999.96, -1, 1, "   1.0E+003"},
        {99.9996, -1, 3, " 100.000E+000"},
        {4.9406564584124654e-324, 0, 3, " 4.941E-324"},
        {DBL_MAX, 0, 3, " 1.798E+308"},
        {NAN, 5, 5, "NAN"},
        {-NAN, 0, 2, "NAN"},
        {INFINITY, 5, 5, "INF"},
        {-INFINITY, -1, 3, "-INF"},
        {1234.5, 5, 2, " 1234.50"},
        {1.0E100, 0, 1, " 1.0E+100"},
        {1.5, 5, -3, "    2"},   // a negative count rounds to the units
        {0.25, 1, -1, "0"},
    };
    for (auto c : cases) EXPECT_EQ(written(c.v, c.form1, c.form2), c.text) << c.v << " " << c.form1 << " " << c.form2;
}

TEST(RealOut, DefaultFormatAndNothingAround) {
    EXPECT_EQ(dseg.form1, 5);
    EXPECT_EQ(dseg.form2, 5);
    give("");
    intr48(8, 2.0);
    EXPECT_EQ(taken(), "    2.00000");
    rig::run([]() -> int32_t { return 0; });
    // 1 differs from the default 5, so a run that reset the format would show in the check below.
    intr52(1, 1);
    rig::run([]() -> int32_t { return 0; });  // a new run keeps the format
    EXPECT_EQ(dseg.form1, 1);
}

// The character that ends a number is consumed with it: "7-x" leaves only "x", and in "1.2.3 " the
// second point ends 1.2 and leaves "3 ".
TEST(RealIn, Reader) {
    struct {
        const char *text;
        double value;
        const char *rest;
    } cases[] = {
        {"  -12.5e-1\r", -1.25, ""},
        {"--5 ", 5.0, ""},        {"- -5 ", 5.0, ""},      {"-x5 ", -5.0, ""},
        {"+3 ", 3.0, ""},         {"1_000.5 ", 1000.5, ""}, {".5e2 ", 50.0, ""},
        {". ", 0.0, ""},          {"1.5E+3 ", 1500.0, ""}, {"1.5E 3 ", 1500.0, ""},
        {"1.5e--3 ", 1500.0, ""}, {"7-x", 7.0, "x"},       {"12.5e", 12.5, ""},
        {"-2.5e", -2.5, ""},      {"-", 0.0, ""},          {"1.2.3 ", 1.2, "3 "},
        {"\r\n\r\n42\r", 42.0, ""}, {"9007199254740993 ", 9007199254740992.0, ""},
        {"1e309 ", INFINITY, ""}, {"-1e309 ", -INFINITY, ""}, {"1e-400 ", 0.0, ""},
        {"1E1_0 ", 1e10, ""},     {"5 6", 5.0, "6"},
    };
    for (auto c : cases) {
        give(c.text);
        double v = intr47(8);
        EXPECT_EQ(bits(v), bits(c.value)) << c.text << " gave " << v;
        EXPECT_EQ(taken(), c.rest) << c.text;
    }
}

TEST(RealIn, SignedZerosAndStepwiseScaling) {
    give("-0 ");
    double z = intr47(8);
    EXPECT_TRUE(z == 0.0 && signbit(z));
    give("- ");  // end of input after the sign: +0.0
    z = intr47(8);
    EXPECT_TRUE(z == 0.0 && !signbit(z));

    // Seven separate divisions by ten repeat the reader's scaling, rounding at each step, so the
    // result is not the compiler's 1e-7.
    double tenth7 = 1.0;
    for (int i = 0; i < 7; ++i) tenth7 /= 10.0;
    give("1E-7 ");
    double v = intr47(8);
    EXPECT_EQ(bits(v), bits(tenth7));
    EXPECT_EQ(bits(v), bits(1e-7) + 2);  // two units in the last place above

    // The text is DBL_MAX, but the rounding along the way makes the reader land slightly below it;
    // the expected value is that lower one.
    give("1.7976931348623157e308 ");
    EXPECT_EQ(bits(intr47(8)), bits(1.7976931348623145E+308));

    // Longer than the ring holds: from a file.
    std::string path = rig::tempfile("." + std::string(400, '1') + " ");
    intr24(intr29(reinterpret_cast<const uint8_t *>(path.c_str()), 0), 'I');
    intr13(3);
    // The value is only about 0.111, yet infinity is expected: 400 digits gathered as one whole
    // number pass 1.8E308 before any scaling down.
    EXPECT_EQ(intr47(3), INFINITY);
    give("1e-2147483648 ");  // the exponent wraps to itself; scaling stops at zero
    EXPECT_EQ(intr47(8), 0.0);
}

TEST(RealIn, EndsOnDevicesThatCanDeliverNothing) {
    // With 0 set, an error is kept for intr22 to fetch instead of ending the run.
    intr17(0);
    EXPECT_EQ(intr47(2), 0.0);
    EXPECT_EQ(intr47(7), 0.0);
    EXPECT_EQ(intr47(9), 0.0);
    EXPECT_EQ(intr22(), 3);
}

TEST(RealText, RoundTripsThroughTheRingAndAFile) {
    const double values[] = {0.0, 1.5, -2.25, 123456.789, 1.0e-10, 6.02214076e23, -9.87654321e-5};
    // One digit before the point and 14 after make 15 significant digits, hence the relative
    // tolerance of 1e-13 below; for 0.0 it is zero, so that value must return exactly.
    intr52(0, 14);
    for (double v : values) {
        give("");
        intr48(8, v);
        intr8(8, ' ');
        intr13(8);
        double back = intr47(8);
        EXPECT_NEAR(back, v, fabs(v) * 1e-13) << v;
    }
    std::string path = rig::tempfile("");
    std::vector<uint8_t> name(path.begin(), path.end());
    name.push_back(0);
    int32_t out = intr29(name.data(), 1);
    intr24(out, 'O');
    intr14(3);
    intr52(8, 6);
    for (double v : values) {
        intr48(3, v);
        intr9(3);
    }
    intr15(3);
    intr32(out);
    // Each line is 8 + 1 + 6 characters plus carriage return and line feed, 17 in all, so 34
    // covers the first two values.
    EXPECT_EQ(rig::readfile(path).substr(0, 34), "       0.000000\r\n       1.500000\r\n");
    int32_t in = intr29(name.data(), 0);
    intr24(in, 'I');
    intr13(3);
    // Six decimals turn 1.0e-10 into 0.000000, so small values need the absolute 1e-6; the
    // relative part serves large ones such as 6.02214076e23.
    for (double v : values) EXPECT_NEAR(intr47(3), v, fabs(v) * 1e-6 + 1e-6) << v;
    EXPECT_EQ(intr47(3), 0.0);  // end of the file
    intr32(in);
}

}  // namespace
