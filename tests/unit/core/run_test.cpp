// Goal: every way of ending a run delivers its end value to main, and a
// restart begins the next run afresh where it must and carries over the rest.
// Method: run small program bodies through the rig and look at the end value
// and the state record afterwards.
#include <gtest/gtest.h>

#include "rig.h"

namespace {

int32_t finishes() {
    rt::resultcell() = 42;
    return 42;
}

int32_t aborts() {
    intr16(-7);
    return 99;  // never reached
}

int32_t divides() {
    sdiv(1, 0);
    return 99;
}

int runsseen;
int32_t restartsonce() {
    ++runsseen;
    if (intr19() == 0) {
        intr104(3);
        intr17(5);
        intr3(100);
        intr6();
    }
    return dseg.hexdigits * 100 + intr18() / 1024 / 1024 + (dseg.traps == 5 ? 1000 : 0);
}

TEST(Run, EndsInEachWayWithItsEndValue) {
    EXPECT_EQ(rig::run(finishes), 42);
    EXPECT_EQ(dseg.errnum, 0);
    EXPECT_EQ(rig::run(aborts), -7);
    EXPECT_EQ(dseg.errnum, 0);
    EXPECT_EQ(rig::run(divides), 1);
    EXPECT_EQ(dseg.errnum, 1);
}

TEST(Run, UntrappedErrorLetsTheProgramFinish) {
    intr17(0);
    EXPECT_EQ(rig::run(divides), 99);
    EXPECT_EQ(dseg.errnum, 1);
}

TEST(Run, RestartRunsAgainWithRerunFlagAndFreshPerRunState) {
    runsseen = 0;
    // hexdigits back to 8, the heap back to empty (64 MiB), traps carried over.
    EXPECT_EQ(rig::run(restartsonce), 1000 + 800 + 64);
    EXPECT_EQ(runsseen, 2);
    EXPECT_EQ(dseg.rerunf, -1);
}

TEST(Run, CommandLineIsAppendedToDeviceEightEachRun) {
    rig::args({"prog", "abc", "de"});
    runsseen = 0;
    rig::run([]() -> int32_t {
        if (++runsseen == 1) intr6();
        return 0;
    });
    EXPECT_EQ(rig::taken(), "abc de \rabc de \r");
}

TEST(Run, NoArgumentsGiveALoneCarriageReturn) {
    rig::args({"prog"});
    EXPECT_EQ(rig::run([]() -> int32_t {
                  int32_t first = intr7(8), second = intr7(8), third = intr7(8);
                  return first == 13 && second == 26 && third == 26;
              }),
              1);
}

TEST(Run, HeapIsResetAndLimitSetAtEachRun) {
    rig::run([]() -> int32_t {
        EXPECT_EQ(intr20(), heaplo);
        EXPECT_EQ(dseg.heaphi, heaplo + PIRT_HEAPSIZE);
        EXPECT_EQ(intr18(), PIRT_HEAPSIZE);
        return 0;
    });
}

}  // namespace
