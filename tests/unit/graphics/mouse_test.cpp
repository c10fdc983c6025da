// Goal: packets become positions and movements as the mouse intrinsics
// define them, at most one a call and never a wait; the pointer leaves every
// pixel of the picture as it was at every depth, skips what lies off the
// screen, and holds one descriptor however often the mouse is opened.
// Method: the simulated /dev/input/mice, filled with packets by the test,
// and the simulated screen, read back pixel by pixel.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>
#include <string.h>

#include <random>
#include <vector>

#include "devices/devices.h"
#include "graphics/graphics.h"
#include "rig.h"
#include "script.h"

namespace {

void startup(uint32_t w = 1280, uint32_t h = 720, uint32_t bits = 16) {
    sim::framebuffer(w, h, bits);
    sim::mouse(true);
    rt::setfbp();
    ASSERT_TRUE(rt::openmouse());
}

void mode(int32_t w, int32_t h, int32_t depth) {
    rig::Stdout quiet;
    intr84(w, h, depth);
}

struct pos {
    int32_t x, y, buttons;
};
pos where() {
    const int32_t *p = intr86();
    return {p[0], p[1], p[2]};
}

TEST(Mouse, PacketsBecomeMovesAndButtons) {
    startup();
    EXPECT_EQ(dseg.micex, 640);
    EXPECT_EQ(dseg.micey, 360);
    struct {
        uint8_t b0, b1, b2;
        int32_t buttons, dx, dy;
    } packets[] = {
        {0x18, 0xFF, 0x01, 0, -1, -1},  // left and up: both signs
        {0x29, 0x00, 0xFE, 1, 0, 2},    // the left button, down
        {0x0A, 0x05, 0x00, 2, 5, 0},    // the right button
        {0x0C, 0x00, 0x00, 4, 0, 0},    // the middle one
        {0xC8, 0x7F, 0x80, 0, 127, -128},  // bits 3, 6 and 7 mean nothing
        {0x38, 0x80, 0x80, 0, -128, 128},
    };
    int32_t x = 640, y = 360;
    for (auto p : packets) {
        sim::mousepacket(p.b0, p.b1, p.b2);
        pos got = where();
        x += p.dx, y += p.dy;
        EXPECT_EQ(dseg.micedx, p.dx) << std::hex << int(p.b0);
        EXPECT_EQ(dseg.micedy, p.dy);
        EXPECT_EQ(got.buttons, p.buttons);
        EXPECT_EQ(got.x, x);
        EXPECT_EQ(got.y, y);
    }
}

// The one encoder of packets (scripts, the viewer and the web page)
// against the runtime's reader: every sign, the buttons, the largest move a
// packet carries, and moves split into as many packets as they take.
TEST(Mouse, MovesArriveAsTheyWereWrittenInAsManyPacketsAsTheyTake) {
    startup();
    struct {
        int dx, dy, buttons, packets;
    } moves[] = {
        {5, 3, 0, 1},      {-1, -1, 1, 1},   {0, 7, 2, 1},      {-7, 0, 4, 1},     {255, 255, 7, 1},
        {-255, -255, 0, 1}, {200, -3, 3, 1}, {-4, 120, 5, 1},   {0, 0, 0, 1},      {1, -1, 0, 1},
        {256, -256, 1, 2}, {-600, 200, 2, 3}, {0, 0, 4, 1},     {700, -400, 0, 3}, {-510, 0, 6, 2},
    };
    struct sum {
        int dx, dy, n;
    };
    auto queue = [](const uint8_t p[3], int dx, int dy, void *into) {
        sum &s = *static_cast<sum *>(into);
        s.dx += dx, s.dy += dy, ++s.n;
        return dx >= -255 && dx <= 255 && dy >= -255 && dy <= 255 && sim::mousebytes(p, 3);
    };
    int32_t x = 640, y = 360;
    for (auto m : moves) {
        sum s{};
        EXPECT_EQ(script::packets(m.dx, m.dy, m.buttons, queue, &s), m.packets) << m.dx << "," << m.dy;
        EXPECT_EQ(s.n, m.packets);
        EXPECT_EQ(s.dx * 10000 + s.dy, m.dx * 10000 + m.dy) << "the parts carried add up to the move";
        pos got{};
        for (int i = 0; i < m.packets; ++i) got = where();  // a packet a read
        x += m.dx, y += m.dy;
        EXPECT_EQ(got.x, x) << m.dx << "," << m.dy;
        EXPECT_EQ(got.y, y) << m.dx << "," << m.dy;
        EXPECT_EQ(got.buttons, m.buttons) << m.dx << "," << m.dy;
    }
    // A full queue stops the rest of a move.
    auto refuse = [](const uint8_t *, int, int, void *) { return false; };
    EXPECT_EQ(script::packets(1000, 0, 0, refuse, nullptr), 0);
}

TEST(Mouse, PositionIsClampedToOnePastTheScreen) {
    startup();
    for (int i = 0; i < 20; ++i) sim::mousepacket(0x18, 0x80, 0x7F);  // far left and up
    for (int i = 0; i < 20; ++i) where();
    EXPECT_EQ(dseg.micex, 0);
    EXPECT_EQ(dseg.micey, 0);
    for (int i = 0; i < 20; ++i) sim::mousepacket(0x28, 0x7F, 0x80);  // far right and down
    for (int i = 0; i < 20; ++i) where();
    EXPECT_EQ(dseg.micex, 1280);
    EXPECT_EQ(dseg.micey, 720);
}

TEST(Mouse, PositionTakesOnlyItsOwnPacketsMovementTakesAll) {
    startup();
    sim::mousepacket(0x09, 10, 0);
    sim::mousepacket(0x08, 20, 0);
    sim::mousepacket(0x08, 40, 0);
    EXPECT_EQ(where().x, 650);        // 86 takes the first
    EXPECT_EQ(intr87()[0], 30);       // 87 the second: everything since the open
    EXPECT_EQ(where().x, 690);        // 86 the third
    EXPECT_EQ(intr87()[0], 40);
    // Nothing waiting: the position stays, the buttons of the last packet too.
    pos p = where();
    EXPECT_EQ(p.x, 690);
    EXPECT_EQ(p.buttons, 0);
    sim::mousepacket(0x0B, 0, 0);
    where();
    EXPECT_EQ(where().buttons, 3);
    EXPECT_EQ(intr87()[1], 0);
    EXPECT_EQ(dseg.micedx, 0);
}

TEST(Mouse, ShortReadsAreDroppedAndNoReadWaits) {
    startup();
    const uint8_t two[] = {0x08, 5};
    sim::mousebytes(two, 2);
    EXPECT_EQ(where().x, 640);  // a short read moves nothing
    size_t reads = sim::count(dseg.micefd, 'r');
    EXPECT_EQ(where().x, 640);  // nothing waiting: returns at once
    EXPECT_EQ(sim::count(dseg.micefd, 'r'), reads + 1);
}

TEST(Mouse, WithoutADeviceOrWhenRefusedNothingMoves) {
    startup();
    sim::mousepacket(0x08, 5, 0);
    where();
    sim::mouse(false);
    EXPECT_EQ(intr85(), 0);
    EXPECT_LT(dseg.micefd, 0);
    EXPECT_EQ(dseg.micex, 645);  // the position and sums stay as they were
    EXPECT_EQ(where().x, 645);
    EXPECT_EQ(intr87()[0], 5);
    sim::mouse(true);
    sim::refuse("open", EACCES);
    EXPECT_EQ(intr85(), 0);
    EXPECT_EQ(intr85(), -1);
    EXPECT_EQ(dseg.micex, 640);
}

TEST(Mouse, EachOpenGivesBackTheOneBefore) {
    startup();
    mode(320, 200, 8);
    size_t fds = rig::descriptors();
    for (int i = 0; i < 2000; ++i) intr85();
    for (int i = 0; i < 200; ++i) mode(320, 200, 8);  // every mode set opens it again
    EXPECT_EQ(rig::descriptors(), fds);
    sim::mousepacket(0x08, 3, 0);
    EXPECT_EQ(where().x, 163);
}

// The mouse's descriptor is the runtime's: intrinsic 32 leaves it open
// (error 3). Closed behind the runtime's back (a C program's own close), its
// number reused for a file, the next mode set does not close that file as
// the mouse.
TEST(Mouse, AReusedNumberIsNotClosedAsTheMouse) {
    startup();
    mode(320, 200, 8);
    int32_t mice = dseg.micefd;
    ASSERT_GE(mice, 0);
    intr17(0);
    intr32(mice);
    EXPECT_EQ(intr22(), 3);
    EXPECT_NE(fcntl(mice, F_GETFD), -1) << "the mouse's own, still open";
    close(mice);
    std::string path = rig::tempfile("");
    int32_t file = intr29(rig::compiled(path).data(), 1);
    ASSERT_EQ(file, mice) << "the lowest free number";
    mode(320, 200, 8);
    EXPECT_NE(fcntl(file, F_GETFD), -1) << "the file is still open";
    EXPECT_EQ(write(file, "kept", 4), 4);
    EXPECT_EQ(rig::readfile(path), "kept");
    EXPECT_NE(dseg.micefd, file);
    intr32(file);
}

// ---- the pointer --------------------------------------------------------------

// Every pixel of the page as the read intrinsic gives it, and the raw bytes.
std::vector<uint8_t> bytes() { return std::vector<uint8_t>(dseg.framebuf, dseg.framebuf + dseg.framelen); }

void scene(std::mt19937 &rnd) {
    for (size_t i = 0; i < dseg.framelen; ++i) dseg.framebuf[i] = static_cast<uint8_t>(rnd());
}

void moveby(int32_t dx, int32_t dy) {
    sim::mousepacket(static_cast<uint8_t>(0x08 | (dx < 0 ? 0x10 : 0) | (dy > 0 ? 0x20 : 0)),
                     static_cast<uint8_t>(dx), static_cast<uint8_t>(-dy));
}

TEST(Pointer, ShowThenHideGivesEveryPixelBackAtEveryDepth) {
    startup();
    std::mt19937 rnd(5);
    for (int32_t depth : {0, 8, 16, 24, 32}) {
        mode(320, 200, depth);
        scene(rnd);
        if (depth == 24)  // as plots leave it: the alpha byte 0xFF
            for (size_t i = 3; i < dseg.framelen; i += 4) dseg.framebuf[i] = 0xFF;
        std::vector<uint8_t> before = bytes();
        intr43(7, 9);
        intr77(-1);
        EXPECT_NE(bytes(), before) << depth;
        for (int i = 0; i < 5; ++i) {
            moveby(9, 4);
            intr78();
        }
        EXPECT_EQ(dseg.mousex, 160 + 45);
        intr77(0);
        EXPECT_EQ(bytes(), before) << depth;
        EXPECT_EQ(dseg.penx, 7);  // the pointer leaves the pen alone
        EXPECT_EQ(dseg.peny, 9);
    }
}

// The pointer's save, draw and restore at every depth and wherever it is:
// whole on the screen (the box walked as values) and across each edge it
// can cross (cell by cell). The scenes are random bytes, so depth 0 has
// bytes with bit 7 set and depth 32 words that are not opaque, which a
// plain store would put back changed; depth 24 as plots leave it. The box
// saved must hold each pixel as the read gives it, and hiding must give
// every byte back.
TEST(Pointer, EveryDepthAndEveryPlaceGivesThePictureBack) {
    struct place {
        const char *name;
        int32_t x, y;
    } places[] = {{"centre", 150, 90}, {"top left", 0, 0}, {"right edge", 315, 50},
                  {"bottom edge", 40, 190}, {"bottom right", 318, 198}, {"past the corner", 320, 200}};
    startup();
    std::mt19937 rnd(11);
    for (int32_t depth : {0, 8, 16, 24, 32}) {
        mode(320, 200, depth);
        for (const place &p : places) {
            scene(rnd);
            if (depth == 24)
                for (size_t i = 3; i < dseg.framelen; i += 4) dseg.framebuf[i] = 0xFF;
            std::vector<uint8_t> before = bytes();
            std::vector<int32_t> reads;
            for (int r = 0; r < 21; ++r)
                for (int c = 0; c < 12; ++c) reads.push_back(intr44(p.x + c, p.y + r));
            dseg.micex = p.x;
            dseg.micey = p.y;
            intr77(-1);
            for (int r = 0; r < 21; ++r)
                for (int c = 0; c < 12; ++c) {
                    if (p.x + c >= 320 || p.y + r >= 200) continue;  // off the screen: nothing to save
                    ASSERT_EQ(static_cast<int32_t>(rt::mousebg[12 * r + c]), reads[12 * r + c])
                        << "depth " << depth << ", " << p.name << ", cell " << r << "," << c;
                }
            intr77(0);
            ASSERT_TRUE(bytes() == before) << "depth " << depth << ", " << p.name;
        }
    }
}

TEST(Pointer, DrawsItsPictureInBlackAndWhite) {
    startup();
    for (int32_t depth : {8, 32}) {
        mode(320, 200, depth);
        intr40();
        intr77(-1);
        uint32_t white = depth == 8 ? 31 : 0xFFFEFEFE;  // white through the blend
        EXPECT_EQ(static_cast<uint32_t>(intr44(161, 102)), white) << depth;  // a "." cell
        EXPECT_EQ(static_cast<uint32_t>(intr44(160, 100)), depth == 8 ? 0u : 0xFF000000u);  // the tip, "#"
        EXPECT_EQ(intr44(171, 100), 0) << depth;  // a blank cell is left alone
        intr77(0);
    }
}

TEST(Pointer, ShowingTwiceSavesOnceAndHidingWhileHiddenDoesNothing) {
    startup();
    mode(320, 200, 8);
    intr40();
    intr77(-1);
    intr41(170, 100, 9);  // under a blank cell of the shown pointer
    intr77(-1);           // does nothing: the saved pixel stays 0
    intr77(0);
    EXPECT_EQ(intr44(170, 100), 0);
    intr41(170, 100, 9);
    intr77(0);  // hidden already: nothing is written back
    EXPECT_EQ(intr44(170, 100), 9);
}

TEST(Pointer, MovesOnlyWhenTheMouseMovedAndNotWhileHidden) {
    startup();
    mode(320, 200, 8);
    intr40();
    intr77(-1);
    intr41(200, 150, 5);
    intr78();  // no packet: nothing is drawn or restored
    EXPECT_EQ(intr44(200, 150), 5);
    intr77(0);
    std::vector<uint8_t> before = bytes();
    moveby(10, 10);
    intr78();  // hidden: the position moves, nothing is drawn
    EXPECT_EQ(dseg.micex, 170);
    EXPECT_EQ(bytes(), before);
}

TEST(Pointer, OpeningTheMouseMarksItHiddenAndLeavesItsPicture) {
    startup();
    mode(320, 200, 8);
    intr40();
    intr77(-1);
    std::vector<uint8_t> shown = bytes();
    intr85();
    EXPECT_EQ(dseg.mouseptron, 0);
    EXPECT_EQ(bytes(), shown);
    intr77(0);
    EXPECT_EQ(bytes(), shown);
}

TEST(Pointer, CellsOffTheScreenAreSkipped) {
    startup(64, 40, 8);  // one page: nothing is drawable below row 40
    ASSERT_EQ(dseg.scrheight2, 40);
    uint8_t *mem = sim::screenmemory(64 * 40 + 64 * 40);
    memset(mem, 0x11, 64 * 40 * 2);  // the screen and the memory after it
    for (int i = 0; i < 4; ++i) moveby(7, 4);  // to (60, 36)
    where(), where(), where(), where();
    ASSERT_EQ(dseg.micex, 60);
    ASSERT_EQ(dseg.micey, 36);
    intr77(-1);
    EXPECT_EQ(rt::mousebg[12 * 0 + 4], 0u);   // (64, 36): off the right edge, read as 0
    EXPECT_EQ(rt::mousebg[12 * 4 + 0], 0u);   // (60, 40): below the last row
    EXPECT_EQ(rt::mousebg[12 * 3 + 3], 0x11u);  // (63, 39): on the screen
    EXPECT_EQ(mem[37 * 64], 0x11);  // the next row's first pixel: not written
    for (size_t i = 64 * 40; i < 64 * 40 * 2; ++i) ASSERT_EQ(mem[i], 0x11) << i;
    intr77(0);
    for (size_t i = 0; i < 64 * 40 * 2; ++i) ASSERT_EQ(mem[i], 0x11) << i;
}

}  // namespace
