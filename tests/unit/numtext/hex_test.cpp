// Goal: the hexadecimal reader and writer and the writer's width, on the
// string device so what is written can be read back and what is read can be
// given. Table rows are (input text, value) or (value, expected text).
#include <gtest/gtest.h>

#include "rig.h"

namespace {

using rig::give;
using rig::taken;

TEST(Hex, Reader) {
    struct {
        const char *text;
        int32_t value;
        const char *rest;
    } cases[] = {
        {"DEAD_BEEF", int32_t(0xDEADBEEF), ""}, {"x1f;", 31, ""},
        {"123456789", 0x12345678, "9"},         {"", 0, ""},
        {"_a_", 10, ""},                         {"Revision\t: a02082\n", 0xE, "ision\t: a02082\n"},
        {"\t: a02082\n", 0xA02082, ""},          {"G0", 0, ""},
    };
    for (auto c : cases) {
        give(c.text);
        EXPECT_EQ(intr26(8), c.value) << c.text;
        EXPECT_EQ(taken(), c.rest) << c.text;
    }
}

TEST(Hex, WriterPadsToHexdigits) {
    struct {
        int32_t digits, value;
        const char *text;
    } cases[] = {
        {8, 0xA02082, "00A02082"}, {8, -1, "FFFFFFFF"}, {8, 0, "00000000"},
        {2, 0x1234, "1234"},       {2, 5, "05"},        {16, 0x12345678, "0000000012345678"},
        {0, 0, "0"},               {1, 0, "0"},         {0, 0xABC, "ABC"},
    };
    for (auto c : cases) {
        intr104(c.digits);
        give("");
        intr27(8, c.value);
        EXPECT_EQ(taken(), c.text) << c.value;
    }
}

TEST(Hex, WidthOutsideZeroToSixteenBecomesOne) {
    struct {
        int32_t given, set;
    } cases[] = {{17, 1}, {-3, 1}, {16, 16}, {0, 0}, {INT32_MIN, 1}};
    for (auto c : cases) {
        intr104(c.given);
        EXPECT_EQ(dseg.hexdigits, c.set);
    }
}

}  // namespace
