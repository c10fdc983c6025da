// Goal: the decimal reader and writer, on the string device so what is
// written can be read back and what is read can be given.
// Table rows are (input text, value) or (value, expected text).
#include <gtest/gtest.h>

#include "rig.h"

namespace {

using rig::give;
using rig::taken;

TEST(Decimal, Reader) {
    struct {
        const char *text;
        int32_t value;
        const char *rest;  // what the number left unread
    } cases[] = {
        {"  -12x", -12, ""},        {"- 5", 5, ""},       {"--5", 5, ""},
        {"-_5", -5, ""},            {"1_000", 1000, ""},  {"+7", 7, ""},
        {"2147483648", INT32_MIN, ""}, {"4294967297", 1, ""}, {"abc", 0, ""},
        {"12 34", 12, "34"},        {"_5", 5, ""},        {"5__3;", 53, ""},
        {"-", 0, ""},               {"0", 0, ""},         {"x-9 y", -9, "y"},
    };
    for (auto c : cases) {
        give(c.text);
        EXPECT_EQ(intr10(8), c.value) << c.text;
        EXPECT_EQ(taken(), c.rest) << c.text;
    }
}

TEST(Decimal, Writer) {
    struct {
        int32_t value;
        const char *text;
    } cases[] = {{0, "0"}, {-7, "-7"}, {INT32_MIN, "-2147483648"}, {INT32_MAX, "2147483647"},
                 {10, "10"}, {1000000, "1000000"}};
    for (auto c : cases) {
        give("");
        intr11(8, c.value);
        EXPECT_EQ(taken(), c.text);
    }
}

TEST(Decimal, WriterLeavesTheRemainderAlone) {
    sdiv(7, 2);
    give("");
    intr11(8, 123456);
    EXPECT_EQ(intr2(), 1);
}

TEST(Decimal, ReadersEndOnDevicesThatCanDeliverNothing) {
    intr17(0);
    for (int32_t dev : {2, 4, 5, 7}) {
        EXPECT_EQ(intr10(dev), 0) << dev;
        EXPECT_EQ(intr26(dev), 0) << dev;
    }
    EXPECT_EQ(intr10(9), 0);
    EXPECT_EQ(intr26(-1), 0);
    EXPECT_EQ(intr22(), 3);
    // A pushed-back character still counts: here the digit 4.
    give("4");
    intr7(8);
    intr83();
    EXPECT_EQ(intr10(4), 4);
}

}  // namespace
