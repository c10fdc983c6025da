// Goal: trap bits decide per error whether the run ends; errnum keeps the
// last error for intrinsic 22 and the report; the report's bytes are exact.
// Method: raise errors inside rig runs under chosen trap words; capture the
// report from standard output.
#include <gtest/gtest.h>

#include "rig.h"

namespace {

int32_t raised;
int32_t raise() {
    rt::error(raised);
    return -100;  // the error returned
}

TEST(Error, TrapBitsSelectWhichErrorsEndTheRun) {
    struct {
        int32_t traps, error, end;
    } cases[] = {
        {-1, 1, 1},     {-1, 15, 15},   {0, 1, -100},   {0, 3, -100},
        {2, 1, -100},   {2, 2, 2},      {5, 1, 1},      {5, 2, -100},
        {5, 3, 3},      {1 << 14, 15, 15},
        // Beyond the table: the bit is still the one shifted out last.
        {int32_t(0x80000000), 32, 32}, {int32_t(0x7FFFFFFF), 32, -100},
        // No bit is shifted out: recorded, never fatal.
        {-1, 0, -100},  {-1, -1, -100}, {-1, 33, -100},
    };
    for (auto c : cases) {
        intr17(c.traps);
        raised = c.error;
        EXPECT_EQ(rig::run(raise), c.end) << "traps " << c.traps << " error " << c.error;
        EXPECT_EQ(dseg.errnum, c.error);
    }
}

TEST(Error, Intrinsic22ReadsAndClearsTheLastError) {
    intr17(0);
    EXPECT_EQ(intr22(), 0);
    rig::run([]() -> int32_t {
        rt::error(3);
        rt::error(1);
        return 0;
    });
    EXPECT_EQ(intr22(), 1);
    EXPECT_EQ(intr22(), 0);
}

TEST(Error, ReportShowsNumberAndTextOnAFreshLine) {
    const char *texts[15] = {": DIV BY 0",    ": OUT OF MEMORY", ": I/O",         ": BAD OPCODE",
                             ": BAD INTRINSIC", ": DIV BY 0.0", ": OVERFLOW",    ": UNDERFLOW",
                             ": FIX OVERFLOW", ": SQRT < 0.0",   ": LOG <= 0.0", ": EXP OVERFLOW",
                             ": OVERFLOW",    ": ATAN2(0.0,0.0)", ": VIDEO MODE"};
    for (int n = 1; n <= 15; ++n) {
        rig::Stdout out;
        dseg.errnum = n;
        dseg.nowdev = 3;
        rt::report();
        EXPECT_EQ(out.text(), "\a\r\nRUN-TIME ERROR " + std::to_string(n) + texts[n - 1] + "\r\n");
        EXPECT_EQ(dseg.nowdev, 0);
    }
}

TEST(Error, NumberWithoutTextIsReportedByNumberAlone) {
    for (int32_t n : {16, -2, 1000}) {
        rig::Stdout out;
        dseg.errnum = n;
        rt::report();
        EXPECT_EQ(out.text(), "\a\r\nRUN-TIME ERROR " + std::to_string(n) + "\r\n");
    }
}

TEST(Error, OutsideARunAnErrorOnlyRecords) {
    dseg.traps = -1;
    rt::error(2);
    EXPECT_EQ(dseg.errnum, 2);
}

}  // namespace
