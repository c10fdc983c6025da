// Goal: console output reaches standard output byte for byte, one write per
// byte, and moves the pen as the text cursor moves. Method: capture
// standard output in a memory file; the simulated platform counts writes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "rig.h"

namespace {

TEST(Console, BytesAndPenMovement) {
    struct {
        int32_t penx;
        int32_t ch;
        const char *written;
        int32_t newpenx, dpeny;
    } cases[] = {
        {40, 'A', "A", 48, 0},      {40, 13, "\r", 0, 0},     {40, 10, "\n", 0, 16},
        {0, 9, "\t", 64, 0},        {63, 9, "\t", 64, 0},     {64, 9, "\t", 128, 0},
        {0, 8, "\b", -8, 0},        {16, 27, "\033", 24, 0},  {16, 200, "\xc8", 24, 0},
        {16, 0x141, "A", 24, 0},    {40, 12, "\033[2J\033[1;1H", 0, -100},
    };
    for (auto c : cases) {
        rig::Stdout out;
        dseg.penx = c.penx;
        dseg.peny = 100;
        intr8(0, c.ch);
        EXPECT_EQ(out.text(), c.written) << c.ch;
        EXPECT_EQ(dseg.penx, c.newpenx) << c.ch;
        EXPECT_EQ(dseg.peny, 100 + c.dpeny) << c.ch;
    }
}

TEST(Console, DeviceOneWritesTheSameAndEachByteIsOneWrite) {
    rig::Stdout out;
    size_t before = sim::count(1, 'w');
    intr8(1, 'A');
    intr8(0, 'B');
    intr9(0);
    EXPECT_EQ(out.text(), "AB\r\n");
    EXPECT_EQ(sim::count(1, 'w') - before, 4u);
    EXPECT_EQ(dseg.penx, 0);
    EXPECT_EQ(dseg.peny, 16);
}

TEST(Console, BellWritesNothingAndWaitsTwoTicks) {
    rig::Stdout out;
    sim::clock(1000, 0, 1);  // one microsecond per reading
    intr8(0, 7);
    EXPECT_EQ(out.text(), "");
    // The wait ended at the first reading 109850 us after its start.
    EXPECT_EQ(static_cast<uint32_t>(intr82()) - 1000u * 1000000u, 109850u + 1u);
}

TEST(Console, CursorPlacementWritesRowThenColumnAndMovesThePen) {
    struct {
        int32_t column, row;
        const char *written;
    } cases[] = {{4, 2, "\033[3;5H"}, {0, 0, "\033[1;1H"}, {79, 24, "\033[25;80H"}};
    for (auto c : cases) {
        rig::Stdout out;
        dseg.nowdev = 8;
        dseg.fontheight = 14;
        intr23(c.column, c.row);
        EXPECT_EQ(out.text(), c.written);
        EXPECT_EQ(dseg.penx, c.column * 8);
        EXPECT_EQ(dseg.peny, c.row * 14);
        EXPECT_EQ(dseg.nowdev, 0);
    }
}

TEST(Console, CursorVisibility) {
    rig::Stdout out;
    dseg.penx = 5;
    intr88(0);
    intr88(-1);
    intr88(7);
    EXPECT_EQ(out.text(), "\033[?25l\033[?25h\033[?25h");
    EXPECT_EQ(dseg.penx, 5);
}

TEST(Console, OutputThatCannotBeWrittenIsErrorThree) {
    int saved = dup(1);
    int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    dup2(full, 1);
    intr17(0);
    intr8(0, 'x');
    int32_t e = intr22();
    intr17(-1);
    int32_t end = rig::run([]() -> int32_t {
        intr255(0, reinterpret_cast<const uint8_t *>("report"));
        return 0;
    });
    dup2(saved, 1);
    close(saved);
    close(full);
    EXPECT_EQ(e, 3);
    EXPECT_EQ(end, 3);  // trapped, the first byte ends the run
}

}  // namespace
