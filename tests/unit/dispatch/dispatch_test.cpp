// Goal: the dispatchers route each operation by device number, refuse
// numbers that name no device with error 3, and the text intrinsics stop at
// the right byte. Method: device 8 (the ring) makes what was written
// readable; standard output is captured for the console.
#include <gtest/gtest.h>

#include "dispatch/dispatch.h"
#include "rig.h"

namespace {

std::string readring() { return rig::taken(); }

TEST(Dispatch, NumbersThatNameNoDeviceRaiseErrorThreeAndReturnThree) {
    // With trapping off, an error is only recorded and the test goes on; intr22 returns the
    // recorded number and clears it, so each check below sees its own error.
    intr17(0);
    for (int32_t dev : {9, -1, 0x100, 0x7FFFFFFF}) {
        dseg.lastch = 'q';
        EXPECT_EQ(intr7(dev), 3) << dev;
        EXPECT_EQ(intr22(), 3);
        EXPECT_EQ(dseg.lastch, 'q');
        for (void (*op)(int32_t) : {intr13, intr15}) {
            op(dev);
            EXPECT_EQ(intr22(), 3) << dev;
        }
        // Opening for output looks at the low byte alone: 0x100 becomes 0, a real device, and is
        // left out here, while -1 becomes 255 and is refused.
        if ((dev & 0xFF) > 8) {
            intr14(dev);
            EXPECT_EQ(intr22(), 3) << dev;
        }
        // Character output drops only bits 8 and 9, so 0x100 again counts as device 0. The sign
        // needs its own test because -1 stays negative after the mask and would not compare above
        // 8.
        if ((dev & ~0x300) > 8 || dev < 0) {
            intr9(dev);
            EXPECT_EQ(intr22(), 3) << dev;
        }
    }
    intr17(-1);
    EXPECT_EQ(rig::run([]() -> int32_t { return intr7(9); }), 3);
}

// Opening for output keeps the low byte, so 0x10006 still reaches device 6. Character output
// ignores only 0x300, so 0x306 passes and 0x406 does not. The other three compare the whole
// number. 0x109 fails everywhere, as its low byte is 9.
TEST(Dispatch, FontSelectorBitsReachOnlyTheDispatchersThatIgnoreThem) {
    intr17(0);
    struct {
        int32_t nowdev;
        bool openo, chout, openi, chin, close;  // accepted?
    } cases[] = {
        {0x106, true, true, false, false, false},
        {0x206, true, true, false, false, false},
        {0x306, true, true, false, false, false},
        {0x406, true, false, false, false, false},
        {0x806, true, false, false, false, false},
        {0x10006, true, false, false, false, false},
        {0x109, false, false, false, false, false},
    };
    for (auto c : cases) {
        // Sets the device afresh for each operation and judges by the error alone; the operation's
        // own result is ignored.
        auto accepted = [&](int32_t (*op)()) {
            dseg.nowdev = c.nowdev;
            op();
            return intr22() == 0;
        };
        EXPECT_EQ(accepted(rt::openo), c.openo) << std::hex << c.nowdev;
        EXPECT_EQ(accepted([] { return rt::chout('x'); }), c.chout) << std::hex << c.nowdev;
        EXPECT_EQ(accepted(rt::openi), c.openi) << std::hex << c.nowdev;
        EXPECT_EQ(accepted(rt::chin), c.chin) << std::hex << c.nowdev;
        EXPECT_EQ(accepted(rt::close), c.close) << std::hex << c.nowdev;
    }
}

TEST(Dispatch, DevicesWithoutInputReturnZeroAndLeaveLastch) {
    for (int32_t dev : {2, 4, 5, 7}) {
        dseg.lastch = 'z';
        EXPECT_EQ(intr7(dev), 0);
        EXPECT_EQ(dseg.lastch, 'z');
        intr13(dev);
        intr15(dev);
    }
    intr8(4, 'a');
    intr8(7, 'a');
    EXPECT_EQ(dseg.errnum, 0);
}

TEST(Dispatch, PushBackReplaysLastCharacterOnceFromAnyDevice) {
    intr14(8);
    intr12(8, reinterpret_cast<const uint8_t *>("xy\xfa"));  // "xyz" compiled
    EXPECT_EQ(intr7(8), 'x');
    intr83();
    intr83();  // a flag, not a counter
    EXPECT_EQ(intr7(4), 'x');  // device not even looked at
    EXPECT_EQ(intr7(8), 'y');  // the next input reads again
    intr13(8);                 // opening keeps a pending push-back
    intr83();
    intr13(8);
    // The replayed 'y' comes from lastch, which opening left alone; only then does the rewound
    // ring give its oldest character, 'x'.
    EXPECT_EQ(intr7(8), 'y');
    EXPECT_EQ(intr7(8), 'x');
}

// intr12 ends at the first byte with the high bit set and writes it without that bit, so 0xCB goes
// out as 0x4B. intr255 ends at a zero byte and passes high bytes unchanged. intr71 also ends at
// 0xA0, which it does not write, yet lets 0xA4 and 0xC1 through.
TEST(Dispatch, TextWritersStopAtTheirEnds) {
    struct {
        void (*writer)(int32_t, const uint8_t *);
        const char *bytes;
        const char *written;
    } cases[] = {
        {intr12, "\x4F\xCB\x41", "\x4F\x4B"},
        {intr12, "Rev:\t\xA4", "Rev:\t$"},
        {intr255, "ab\xC1" "c", "ab\xC1" "c"},
        {intr12a, "ab", "ab"},
        {intr71, "\x41\x42\xA0\x43", "\x41\x42"},
        {intr71, "\x41\xC1", "\x41\xC1"},
        {intr71, "\xA4x", "\xA4x"},
    };
    for (auto c : cases) {
        intr14(8);
        c.writer(8, reinterpret_cast<const uint8_t *>(c.bytes));
        intr13(8);
        EXPECT_EQ(readring(), c.written);
    }
    intr14(8);
    dseg.nowdev = 8;
    intr12b(reinterpret_cast<const uint8_t *>("on 8"));
    EXPECT_EQ(dseg.nowdev, 8);
    EXPECT_EQ(readring(), "on 8");
}

TEST(Dispatch, TextToANonDeviceReachesNoDevice) {
    intr17(0);
    size_t before = sim::ncalls();
    intr255(12, reinterpret_cast<const uint8_t *>("abc"));
    intr12(0x10000, reinterpret_cast<const uint8_t *>("ab\xe3"));
    EXPECT_EQ(intr22(), 3);
    EXPECT_EQ(sim::ncalls(), before);
    // Trapped, the first byte ends the run.
    intr17(-1);
    // The function itself would return 0, so a result of 3 shows that the run ended inside
    // intr255.
    EXPECT_EQ(rig::run([]() -> int32_t {
                  intr255(12, reinterpret_cast<const uint8_t *>("abc"));
                  return 0;
              }),
              3);
}

TEST(Dispatch, NewLineIsCarriageReturnThenLineFeed) {
    intr14(8);
    intr9(8);
    EXPECT_EQ(readring(), "\r\n");
}

}  // namespace
