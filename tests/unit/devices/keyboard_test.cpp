// Goal: the line editor of device 0, the raw keys of device 1 and the
// keyboard intrinsics, byte for byte. Method: standard input is a pipe that
// holds the keys (bytes written together are "waiting" together, as a key's
// escape sequence is); standard output is captured to see the echo.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/input-event-codes.h>
#include <linux/kd.h>

#include "devices/devices.h"
#include "keymap.h"
#include "platform/platform.h"
#include "rig.h"

namespace {

std::string codes(int32_t (*reader)(), int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += std::to_string(reader()) + " ";
    return s;
}

int32_t line() { return intr7(0); }
int32_t key() { return intr7(1); }

TEST(LineEditor, EditsEchoesAndHandsOutTheLine) {
    struct {
        std::string typed;
        std::string echo;
        std::string handed;  // codes of the characters handed out
        int reads;
    } cases[] = {
        {"ab\bc\r", "ab\b \bc\r\n", "97 99 13 ", 3},
        {"ab\x7f" "c\r", "ab\b \bc\r\n", "97 99 13 ", 3},             // DEL erases too
        {"a \b\r", "a \b \b\r\n", "97 13 ", 2},                        // a space is one cell
        {"\x01\b\r", "^A\b\b  \b\b\r\n", "13 ", 1},                   // two-character erase
        {"\b\bx\n", "x\n", "120 10 ", 2},                               // nothing to erase
        {"\xe9\r", "\xe9\r\n", "233 13 ", 2},
        {"", "\x1a\n", "26 ", 1},                                       // end of input
        {"ab\x1b[Acd\rxy\r", "abcd\r\nxy\r\n", "97 98 99 100 13 120 121 13 ", 8},  // typed ahead of a key
        // A sequence no key sends is one lone 0: the Delete key after it
        // is still a key, not a letter (83, its scan code) in the line.
        {"\x1b\xd9\x1b[3~ab\r", "ab\r\n", "97 98 13 ", 3},
    };
    for (auto &c : cases) {
        rig::Stdin in(c.typed);
        rig::Stdout out;
        dseg.kbbufsiz = dseg.kbinx = 0;
        EXPECT_EQ(codes(line, c.reads), c.handed) << c.typed;
        EXPECT_EQ(out.text(), c.echo) << c.typed;
    }
}

TEST(LineEditor, ControlCharactersEchoWithCaret) {
    rig::Stdin in(std::string("\x01\t\x7f\x02\x1a", 5));
    rig::Stdout out;
    EXPECT_EQ(codes(line, 3), "1 2 26 ");
    // ^A, the tab, its erase (as for every byte below 32, two characters
    // wide), ^B, then 26 and a line feed.
    EXPECT_EQ(out.text(), "^A\t\b\b  \b\b^B\x1a\n");
}

TEST(LineEditor, HoldsAtMost127CharactersAndItsTerminator) {
    std::string letters(130, 'k');
    rig::Stdin in(letters + "\r");
    rig::Stdout out;
    std::string handed;
    for (int i = 0; i < 128; ++i) handed += static_cast<char>(intr7(0));
    EXPECT_EQ(handed, std::string(127, 'k') + "\r");
    EXPECT_EQ(out.text(), std::string(127, 'k') + "\r\n");
    EXPECT_EQ(dseg.kbbufsiz, 128);
}

TEST(LineEditor, MovesThePenOncePerLine) {
    rig::Stdin in("abc\rde\r");
    rig::Stdout out;
    dseg.penx = 40;
    dseg.peny = 32;
    intr7(0);
    EXPECT_EQ(dseg.penx, 0);
    EXPECT_EQ(dseg.peny, 48);
    intr7(0);
    intr7(0);
    intr7(0);
    EXPECT_EQ(dseg.peny, 48);
    intr7(0);
    EXPECT_EQ(dseg.peny, 64);
}

TEST(LineEditor, OpeningDropsTheRestOfTheLineAndWaitingKeys) {
    rig::Stdin in("abc\rdef\r", true);
    rig::Stdout out;
    EXPECT_EQ(intr7(0), 'a');
    intr13(0);
    EXPECT_EQ(dseg.kbbufsiz, 0);
    EXPECT_EQ(intr33(), 0);
}

TEST(RawKeys, ExtendedKeysAreZeroThenTheScanCode) {
    struct {
        std::string typed;
        std::string codes;
        int reads;
    } cases[] = {
        {"\x1b[A", "0 72 ", 2},
        {"\x1b[17~", "0 64 ", 2},
        {"\x1bq", "0 16 ", 2},
        {"\x1b[Z", "0 ", 1},                           // not in the table
        {std::string("\x1b\0", 2), "0 26 ", 2},       // a lone zero byte matches an unused code
        {"\x1b", "27 ", 1},                             // nothing behind the escape
        {"\x7f\x08", "8 8 ", 2},
        {"", "26 26 ", 2},
        {"\x1b[A\x1b[B", "0 72 0 80 ", 4},             // two keys typed together stay two
        {"\x1b[Ax\x1bq7", "0 72 120 0 16 55 ", 6},     // and keys after a sequence stay keys
    };
    for (auto &c : cases) {
        rig::Stdin in(c.typed);
        dseg.scancode = 0;
        EXPECT_EQ(codes(key, c.reads), c.codes) << c.typed;
    }
}

TEST(RawKeys, KeyHitCountsAPendingScanCode) {
    rig::Stdin in("\x1b[D", true);
    EXPECT_EQ(intr33(), -1);
    EXPECT_EQ(intr7(1), 0);
    EXPECT_EQ(intr33(), -1);  // nothing typed, but the scan code is owed
    dseg.lastch = 99;
    EXPECT_EQ(intr7(1), 75);
    EXPECT_EQ(dseg.lastch, 99);  // the second half does not touch lastch
    EXPECT_EQ(intr33(), 0);
}

TEST(RawKeys, OpeningDiscardsPendingScanCodeAndKeys) {
    rig::Stdin in("\x1b[Cxyz", true);
    EXPECT_EQ(intr7(1), 0);
    intr13(1);
    EXPECT_EQ(dseg.scancode, 0);
    EXPECT_EQ(intr33(), 0);
}

TEST(CtrlC, EndsTheRunUnlessCaptured) {
    {
        rig::Stdin in("ab\x03");
        EXPECT_EQ(rig::run([]() -> int32_t { return intr7(0) + 100; }), 3);
        EXPECT_EQ(dseg.errnum, 0);
    }
    {
        rig::Stdin in("\x03");
        EXPECT_EQ(rig::run([]() -> int32_t { return intr7(1) + 100; }), 3);
    }
    {
        rig::Stdin in("\x03\r");
        rig::Stdout out;
        intr75(5);
        EXPECT_EQ(dseg.cinflag, -1);
        EXPECT_EQ(rig::run([]() -> int32_t { return intr7(0); }), 3);
        EXPECT_EQ(out.text(), "^C\r\n");
        EXPECT_EQ(intr76(), -1);
        EXPECT_EQ(intr76(), 0);
        intr75(0);
        EXPECT_EQ(dseg.cinflag, 0);
    }
    {
        rig::Stdin in("\x03");
        EXPECT_EQ(intr89(), 3);  // the get-key intrinsic never ends the run
        EXPECT_EQ(dseg.ctcflag, 0);
    }
}

TEST(GetKey, NegativeScanCodes) {
    struct {
        std::string typed;
        int32_t key;
    } cases[] = {
        {"\x1b[A", -72}, {"\x1b[17~", -64}, {"\x1bq", -16}, {"\x1b", 27},
        {std::string("\x1b\0", 2), -26}, {"\x7f", 8}, {"\x03", 3}, {"", 0},
        {"\x1b[Z", 0},   {"A", 65},
    };
    for (auto &c : cases) {
        rig::Stdin in(c.typed);
        EXPECT_EQ(intr89(), c.key) << c.typed;
    }
    EXPECT_EQ(dseg.lastch, 0);
    EXPECT_EQ(dseg.scancode, 0);
}

// Every key the viewer types for a key of its window, with and without
// Shift, is read as that key: by intrinsic 89, and by device 1 as 0 and
// the scan code; a key typed after it stays a key (an escape alone has
// nothing after it, or it would be a sequence). Pause holds until the next
// key, which it drops.
TEST(GetKey, EveryViewerKeyReadsAsItsCode) {
    for (const keymap::consolekey &k : keymap::consolekeys)
        for (bool shift : {false, true}) {
            int32_t want = shift ? k.readshifted : k.readplain;
            bool pause = k.code == KEY_PAUSE;
            std::string after = k.code == KEY_ESC ? "" : "!";
            std::string typed = std::string(shift ? k.shifted : k.plain) + (pause ? "x" : "") + after;
            std::string name = std::to_string(k.code) + (shift ? " shifted" : "");
            {
                rig::Stdin in(typed);
                EXPECT_EQ(intr89(), want) << name;
                if (!after.empty()) {
                    EXPECT_EQ(intr89(), '!') << name;
                }
            }
            rig::Stdin in(typed);
            dseg.scancode = 0;
            std::string read = std::to_string(intr7(1));
            if (!pause && want < 0) read += " " + std::to_string(intr7(1));
            EXPECT_EQ(read, pause ? "0" : want < 0 ? "0 " + std::to_string(-want) : std::to_string(want)) << name;
            if (!after.empty()) {
                EXPECT_EQ(intr7(1), '!') << name;
            }
        }
}

int eventdevice() { return pf::open("/dev/input/event0", O_RDONLY); }

TEST(KeyState, LocksAndKeysDown) {
    struct {
        uint8_t locks;
        std::initializer_list<int> down;
        int32_t word;
    } cases[] = {
        {0, {}, 0},
        {K_CAPSLOCK, {KEY_LEFTSHIFT, KEY_UP}, 0x842},
        {K_SCROLLLOCK | K_NUMLOCK, {}, 0x30},
        {0x08 | 0xF0, {}, 0x80},  // the default-flag half is not used
        {0, {KEY_ESC}, int32_t(0x80000000)},
        {0, {KEY_RIGHTSHIFT, KEY_RIGHTCTRL, KEY_LEFTALT}, 0xD},
        {0, {KEY_LEFTCTRL, KEY_RIGHTALT}, 0xC},
        {0, {KEY_RIGHT, KEY_DOWN, KEY_LEFT}, 0x700},
        {0, {KEY_L, KEY_K, KEY_J, KEY_I}, 0xF000},
        {0, {KEY_D, KEY_S, KEY_A, KEY_W, KEY_SPACE}, 0x400F0000},
        {0, {KEY_Q, KEY_ENTER, KEY_F1}, 0},
    };
    sim::eventdevice(true);
    dseg.kdfd = eventdevice();
    ASSERT_GE(dseg.kdfd, 0);
    for (auto &c : cases) {
        sim::lockflags(c.locks);
        for (int k = 0; k < 128; ++k) sim::keydown(k, false);
        for (int k : c.down) sim::keydown(k, true);
        EXPECT_EQ(intr93(), c.word) << std::hex << c.word;
    }
}

TEST(KeyState, ALockKeyTogglesItsLock) {
    struct {
        int code;
        int32_t word;  // the lock bits of intrinsic 93 after the press
    } presses[] = {
        {KEY_CAPSLOCK, 0x40}, {KEY_NUMLOCK, 0x60}, {KEY_SCROLLLOCK, 0x70}, {KEY_A, 0x70},
        {KEY_CAPSLOCK, 0x30}, {KEY_NUMLOCK, 0x10}, {KEY_SCROLLLOCK, 0x00},
    };
    for (auto p : presses) {
        sim::presslock(p.code);
        EXPECT_EQ(intr93() & 0xF0, p.word) << p.code;
    }
}

TEST(KeyState, WithoutTheEventDeviceKeysKeepTheirLastFetch) {
    sim::lockflags(K_NUMLOCK);
    dseg.kdfd = eventdevice();  // absent: -1, and nothing fetched yet
    EXPECT_EQ(dseg.kdfd, -1);
    EXPECT_EQ(intr93(), 0x20);
    dseg.keys[KEY_UP / 8] |= 1 << (KEY_UP % 8);  // as fetched earlier
    EXPECT_EQ(intr93(), 0x820);
}

// The keyboard wherever the kernel numbered it: event0 when it is one,
// else the first event device with a keyboard's keys (other inputs, as a
// power button or a Pi's HDMI remote control, may come first).
TEST(KeyState, TheKeyboardIsFoundWhereverItIsNumbered) {
    sim::eventdevice(true);
    for (int before : {0, 1, 3}) {
        sim::inputsbefore(before);
        dseg.kdfd = rt::openkeyboard();
        ASSERT_GE(dseg.kdfd, 0) << before;
        for (int k = 0; k < 128; ++k) sim::keydown(k, false);
        sim::keydown(KEY_LEFTSHIFT, true);
        EXPECT_EQ(intr93() & 2, 2) << "Shift seen with " << before << " devices before the keyboard";
        pf::close(dseg.kdfd);
    }
    sim::inputsbefore(2);
    sim::eventdevice(false);  // no keyboard at all: event0 as it is
    int fd = rt::openkeyboard();
    EXPECT_GE(fd, 0);
    pf::close(fd);
}

TEST(PushKey, GoesIntoTheTerminalOrIsLostSilently) {
    rig::Stdin in("");  // a pipe: the request is refused
    EXPECT_EQ(intr96(65), 65);
    EXPECT_EQ(intr89(), 0);  // end of input: nothing was pushed
}

}  // namespace
