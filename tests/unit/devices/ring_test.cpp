// Goal: device 8 keeps the last 255 characters written, reading does not
// remove them, and a reader that falls behind skips to the oldest one kept.
#include <gtest/gtest.h>

#include "rig.h"

namespace {

std::string readall() { return rig::taken(); }

std::string letters(int from, int n) {
    std::string s;
    for (int i = from; i < from + n; ++i) s += static_cast<char>('!' + i % 90);
    return s;
}

void write8(const std::string &s) {
    for (char c : s) intr8(8, static_cast<uint8_t>(c));
}

TEST(Ring, EmptyRingReadsEndOfInputEveryTime) {
    intr14(8);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(intr7(8), 26);
    EXPECT_EQ(dseg.lastch, 26);
}

TEST(Ring, OpenForInputRereadsFromTheOldest) {
    intr14(8);
    write8("xyz");
    EXPECT_EQ(intr7(8), 'x');
    intr13(8);
    EXPECT_EQ(readall(), "xyz");
    EXPECT_EQ(readall(), "");
}

TEST(Ring, KeepsTheLast255Written) {
    struct {
        int written;
        int kept_from;
    } cases[] = {{255, 0}, {256, 1}, {300, 45}};
    for (auto c : cases) {
        intr14(8);
        write8(letters(0, c.written));
        EXPECT_EQ(readall(), letters(c.kept_from, c.written - c.kept_from)) << c.written;
        intr13(8);  // and again from the oldest kept, once opened for input
        EXPECT_EQ(readall(), letters(c.kept_from, c.written - c.kept_from)) << c.written << " reopened";
    }
}

TEST(Ring, ReaderBehindTheOverwrittenPartSkipsToTheOldestKept) {
    intr14(8);
    write8(letters(0, 10));
    for (int i = 0; i < 5; ++i) intr7(8);
    write8(letters(10, 250));
    EXPECT_EQ(readall(), letters(5, 255));
}

TEST(Ring, StoresTheLowByte) {
    intr14(8);
    intr8(8, 0x141);
    EXPECT_EQ(intr7(8), 0x41);
}

}  // namespace
