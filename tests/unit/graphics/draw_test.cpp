// Goal: plots, reads, lines, fills and image copies at every depth, to the
// pixel, and never a store outside the mapped screen. Method: the simulated
// screen after a mode set; points are read back with the read intrinsic or
// straight from the mapping.
#include <gtest/gtest.h>

#include <string.h>
#include <time.h>

#include <set>
#include <utility>
#include <vector>

#include "graphics/draw/blend.h"
#include "graphics/draw/depth.h"
#include "graphics/graphics.h"
#include "system/system.h"
#include "rig.h"

namespace {

using points = std::set<std::pair<int, int>>;

void screen(int32_t depth, int32_t w = 320, int32_t h = 200) {
    sim::framebuffer(1280, 720, 16);
    rt::setfbp();
    intr84(w, h, depth);
}

// The points of the 40 x 40 corner of page 0 that are not 0.
points lit() {
    points p;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            if (intr44(x, y) != 0) p.insert({x, y});
    return p;
}

TEST(Plot, OffScreenDropsThePointButMovesThePen) {
    screen(8);
    for (auto [x, y] : {std::pair{-1, 0}, {320, 0}, {0, 400}, {0, -1}}) {
        intr41(x, y, 9);
        EXPECT_EQ(dseg.penx, x);
        EXPECT_EQ(dseg.peny, y);
        EXPECT_EQ(intr44(x, y), 0);
    }
    EXPECT_TRUE(lit().empty());
    intr41(5, 399, 9);  // page 1 is drawable
    EXPECT_EQ(intr44(5, 399), 9);
}

TEST(Plot, EveryDepthsRule) {
    struct {
        int32_t depth;
        uint32_t before, colour, stored;
        int32_t read;
    } cases[] = {
        {0, 0x03, 0x85, 0x06, 0x06},                // exclusive or, bit 7 cleared
        {0, 0x03, 0x05, 0x05, 0x05},
        {0, 0x7F, 0xFF, 0x00, 0x00},
        {8, 0x00, 0x1C7, 0xC7, 0xC7},               // the low byte
        {16, 0x0000, 0xABCDF800, 0xF800, 0xF800},   // the low half
        {24, 0, 0x123456, 0xFF123456, 0x123456},    // forced alpha, read without it
        {32, 0, 0xFFFFFFFF, 0xFFFEFEFE, int32_t(0xFFFEFEFE)},
        {32, 0xFFFFFFFF, 0, 0xFFFEFEFE, int32_t(0xFFFEFEFE)},
        {32, 0xFF0000FF, 0x80FF0000, 0xFF7F007E, int32_t(0xFF7F007E)},
        {32, 0xFF000000, 0xFF123456, 0xFF113355, int32_t(0xFF113355)},
    };
    for (auto c : cases) {
        screen(c.depth);
        uint32_t size = c.depth <= 8 ? 1 : c.depth == 16 ? 2 : 4;
        uint8_t *p = dseg.framebuf + (7 * 320 + 3) * size;
        memcpy(p, &c.before, size);
        intr41(3, 7, static_cast<int32_t>(c.colour));
        uint32_t stored = 0;
        memcpy(&stored, p, size);
        EXPECT_EQ(stored, c.stored) << c.depth << " " << std::hex << c.colour;
        EXPECT_EQ(intr44(3, 7), c.read);
        EXPECT_EQ(intr44a(3, 7), c.read);
    }
}

// The blend as its steps are stated: two byte lanes at a time in the
// halves of a word, each alpha bit from the lowest up halving both shares
// and adding its owner's byte.
uint32_t statedblend(uint32_t colour, uint32_t old) {
    uint32_t alpha = colour >> 24, result = 0;
    for (int shift = 0; shift <= 8; shift += 8) {
        uint32_t s = (colour >> shift) & 0x00FF00FF, d = (old >> shift) & 0x00FF00FF, as = 0, ad = 0;
        for (int bit = 0; bit < 8; ++bit) {
            bool mine = (alpha >> bit) & 1;
            as = ((as + (mine ? s : 0)) >> 1) & 0x00FF00FF;
            ad = ((ad + (mine ? 0 : d)) >> 1) & 0x00FF00FF;
        }
        result |= (as + ad) << shift;
    }
    return result | 0xFF000000;
}

// Every alpha, every byte of the colour onto every byte of the old pixel,
// in each of the three lanes (each lane sees all pairs, in another order).
TEST(Plot, TheBlendOfEveryAlphaAndPairOfBytesAsStated) {
    const rt::blendspans *before = rt::spans;
    for (unsigned long hwcap : {0ul, 1ul << 12}) {  // each form's plot (NEON's on the Pi)
        screen(32);  // (start-up chooses the board's form: chosen again after it)
        rt::choosespans(hwcap);
        uint8_t *p = dseg.framebuf;
        for (uint32_t alpha = 0; alpha < 256; ++alpha)
            for (uint32_t s = 0; s < 256; ++s)
                for (uint32_t d = 0; d < 256; ++d) {
                    uint32_t colour = alpha << 24 | (s ^ 0x5A) << 16 | (255 - s) << 8 | s;
                    uint32_t old = (d * 7 & 0xFF) << 24 | (255 - d) << 16 | (d ^ 0xA5) << 8 | d;
                    memcpy(p, &old, 4);
                    intr41(0, 0, static_cast<int32_t>(colour));
                    uint32_t got;
                    memcpy(&got, p, 4);
                    if (got != statedblend(colour, old))
                        FAIL() << std::hex << colour << " onto " << old << ": " << got << " not "
                               << statedblend(colour, old) << " with hwcap " << hwcap;
                }
    }
    rt::spans = before;
    rt::choosedepth();
}

TEST(Plot, ReadingNeverMovesThePen) {
    screen(16);
    intr43(12, 34);
    intr44(1, 1);
    intr44(-5, 9999);
    EXPECT_EQ(dseg.penx, 12);
    EXPECT_EQ(dseg.peny, 34);
}

TEST(Line, WalksThroughBresenhamsPoints) {
    struct {
        int x0, y0, x1, y1;
        points want;
    } cases[] = {
        {0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        {0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
        {0, 0, 2, 5, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}}},
        {10, 10, 6, 8, {{10, 10}, {9, 9}, {8, 9}, {7, 8}, {6, 8}}},  // (0,0) to (-4,-2), moved
        {7, 7, 7, 7, {{7, 7}}},
        {3, 9, 3, 5, {{3, 9}, {3, 8}, {3, 7}, {3, 6}, {3, 5}}},
    };
    for (auto &c : cases) {
        screen(8);
        intr43(c.x0, c.y0);
        intr42(c.x1, c.y1, 1);
        EXPECT_EQ(lit(), c.want) << c.x1 << "," << c.y1;
        EXPECT_EQ(dseg.penx, c.x1);
        EXPECT_EQ(dseg.peny, c.y1);
    }
}

// Every point of the walk from (x0, y0) to (x1, y1), one by one, as drawn
// on a w x h drawable area with the pattern (a set bit skips a point).
points walked(int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint32_t pattern, int64_t w, int64_t h) {
    int64_t dx = x1 - x0, dy = y1 - y0, sx = dx >= 0 ? 1 : -1, sy = dy >= 0 ? 1 : -1;
    dx = dx < 0 ? -dx : dx, dy = dy < 0 ? -dy : dy;
    bool xmajor = dx >= dy;
    int64_t major = xmajor ? dx : dy, minor = xmajor ? dy : dx, err = 2 * minor - major;
    points out;
    for (int64_t i = 0, x = x0, y = y0; i <= major; ++i) {
        bool skip = (pattern >> (7 - i % 8)) & 1;
        if (!skip && x >= 0 && x < w && y >= 0 && y < h) out.insert({int(x), int(y)});
        if (err < 0) {
            err += 2 * minor;
            if (xmajor) x += sx;
            else y += sy;
        } else {
            err += 2 * (minor - major);
            x += sx, y += sy;
        }
    }
    return out;
}

points litall(int w, int h) {
    points p;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (intr44(x, y) != 0) p.insert({x, y});
    return p;
}

TEST(Line, LongLinesFarOffTheScreenDrawOnlyTheirVisiblePart) {
    struct {
        int32_t x0, y0, x1, y1, colour;
    } cases[] = {
        {-100000, -50, 100000, 300, 1},          {5, -1000000, 200, 1000000, 1},
        {1000000, 1000000, -1000000, -999000, 1}, {-70003, 150, 90000, 151, 0x3A01},
        {325, 0, -200000, 399, 0x0101},          {-250005, 399, 250000, -1, 0xF001},
        {160, -3000006, 161, 3000000, 0x5501},   {400, 10, 500, 20, 1},  // wholly off the screen
    };
    for (auto c : cases) {
        screen(8);
        memset(dseg.framebuf, 0, dseg.framelen);  // both pages
        intr43(c.x0, c.y0);
        intr42(c.x1, c.y1, c.colour);
        EXPECT_EQ(litall(320, 400), walked(c.x0, c.y0, c.x1, c.y1, (c.colour >> 8) & 255, 320, 400))
            << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1;
        EXPECT_EQ(dseg.penx, c.x1);
        EXPECT_EQ(dseg.peny, c.y1);
    }
    // Across all of the 32-bit range: the same visible part at once, one
    // pixel a column, and the pen at its end.
    screen(8);
    memset(dseg.framebuf, 0, dseg.framelen);
    timespec t0, t1;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    intr43(INT32_MIN, 0);
    intr42(INT32_MAX, 5, 1);
    clock_gettime(CLOCK_MONOTONIC, &t1);
    EXPECT_LT((t1.tv_sec - t0.tv_sec) + (t1.tv_nsec - t0.tv_nsec) * 1e-9, 1.0);
    points lit = litall(320, 400);
    EXPECT_EQ(lit.size(), 320u);
    for (auto [x, y] : lit) EXPECT_TRUE(y == 2 || y == 3) << x << "," << y;
    EXPECT_EQ(dseg.penx, INT32_MAX);
    EXPECT_EQ(dseg.peny, 5);
}

// Lines wholly on the screen take a shorter way than those that leave it:
// both give the walk's points, with the pattern, at each rule of plot.
TEST(Line, OnAndOffTheScreenTheSamePointsAtEveryDepth) {
    uint32_t x = 0x2545F491;
    auto next = [&](int32_t lo, int32_t hi) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        return lo + static_cast<int32_t>(x % static_cast<uint32_t>(hi - lo + 1));
    };
    for (int32_t depth : {0, 8, 16, 24, 32}) {
        screen(depth);
        for (int i = 0; i < 300; ++i) {
            memset(dseg.framebuf, 0, dseg.framelen);
            int32_t x0 = next(-40, 360), y0 = next(-40, 440), x1 = next(-40, 360), y1 = next(-40, 440);
            uint32_t pattern = static_cast<uint32_t>(next(0, 255)) & (i % 3 == 0 ? 0 : 0xFF);
            uint32_t colour = depth <= 8 ? 0x01 | pattern << 8 : depth <= 24 ? 0x0001 | pattern << 24 : 0xFF808080;
            if (depth == 32) pattern = 0;  // the top byte is alpha there
            intr43(x0, y0);
            intr42(x1, y1, static_cast<int32_t>(colour));
            ASSERT_EQ(litall(320, 400), walked(x0, y0, x1, y1, pattern, 320, 400))
                << depth << ": " << x0 << "," << y0 << " to " << x1 << "," << y1 << " pattern " << pattern;
            EXPECT_EQ(dseg.penx, x1);
            EXPECT_EQ(dseg.peny, y1);
        }
    }
}

TEST(Line, PatternSkipsPointsWhereItsBitsAreSet) {
    screen(8);
    intr43(0, 0);
    intr42(7, 0, 0xA001);  // does not qualify for the fill: bits 8 to 15 set
    EXPECT_EQ(lit(), (points{{1, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}}));
    EXPECT_EQ(intr44(1, 0), 1);
    EXPECT_EQ(dseg.penx, 7);
    // Depth 16 takes bits 24 to 31 as the pattern; the pattern repeats every 8.
    screen(16);
    intr43(0, 0);
    intr42(0, 9, 0x5500001F);
    EXPECT_EQ(lit(), (points{{0, 0}, {0, 2}, {0, 4}, {0, 6}, {0, 8}}));
    // Along a row too: a colour with a pattern is never the row's fill.
    for (int32_t depth : {16, 24}) {
        screen(depth);
        intr43(0, 1);
        intr42(7, 1, int32_t(0xA000001F));
        EXPECT_EQ(lit(), (points{{1, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}})) << depth;
    }
    // Depth 32 has none.
    screen(32);
    intr43(0, 0);
    intr42(3, 3, int32_t(0xFF0000FF));
    EXPECT_EQ(lit().size(), 4u);
}

TEST(Line, HorizontalFillsForPlainColours) {
    screen(16, 1280, 720);
    intr43(-10, 3);
    intr42(5000, 3, 0x0012F800);
    for (int x = 0; x < 1280; ++x) ASSERT_EQ(intr44(x, 3), 0xF800) << x;
    EXPECT_EQ(intr44(0, 2), 0);
    EXPECT_EQ(intr44(0, 4), 0);
    EXPECT_EQ(dseg.penx, 5000);
    EXPECT_EQ(dseg.peny, 3);

    screen(32);
    intr43(0, 1);
    intr42(9, 1, int32_t(0xFF123456));  // opaque: stored exactly
    EXPECT_EQ(intr44(5, 1), int32_t(0xFF123456));
    intr43(0, 2);
    intr42(9, 2, int32_t(0xFE123456));  // blended point by point
    EXPECT_EQ(intr44(5, 2), int32_t(0xFF113355));  // as plotted onto 0: 0xFE weights like 0xFF here
    EXPECT_NE(intr44(5, 2), int32_t(0xFF123456));

    screen(0);
    intr43(0, 5);
    intr42(20, 5, 0x85);  // bit 7 at depth 0: exclusive or, point by point
    intr43(0, 5);
    intr42(20, 5, 0x85);
    EXPECT_EQ(intr44(10, 5), 0);

    screen(8);
    intr43(3, 500);  // a row off the screen: only the pen moves
    intr42(9, 500, 1);
    EXPECT_EQ(dseg.penx, 9);
    intr43(300, 0);  // right to left
    intr42(-5, 0, 2);
    EXPECT_EQ(intr44(0, 0), 2);
    EXPECT_EQ(intr44(300, 0), 2);
    EXPECT_EQ(intr44(301, 0), 0);
}

TEST(Fills, WordsAndHalfwordsAtEveryAlignmentAndCount) {
    alignas(16) static uint8_t got[256], want[256];
    for (uint32_t offset = 0; offset < 16; offset += 2)
        for (uint32_t count = 0; count < 40; ++count) {
            memset(got, 0xEE, sizeof got);
            memset(want, 0xEE, sizeof want);
            rt::fillhalfwords(got + offset, 0xABCD1234, count);
            for (uint32_t i = 0; i < count; ++i) memcpy(want + offset + 2 * i, "\x34\x12", 2);
            ASSERT_EQ(memcmp(got, want, sizeof got), 0) << offset << " " << count;
            memset(got, 0xEE, sizeof got);
            memset(want, 0xEE, sizeof want);
            rt::fillwords(got + offset, 0x11223344, count);
            for (uint32_t i = 0; i < count; ++i) memcpy(want + offset + 4 * i, "\x44\x33\x22\x11", 4);
            ASSERT_EQ(memcmp(got, want, sizeof got), 0) << offset << " " << count;
        }
}

TEST(ImageCopy, CopiesRowsAndClipsToTheScreen) {
    screen(8);
    uint8_t img[4 * 32];
    for (int i = 0; i < 128; ++i) img[i] = static_cast<uint8_t>(i + 1);
    intr43(1, 2);
    intr81(10, 20, 32, 4, img);
    EXPECT_EQ(dseg.image, img);
    EXPECT_EQ(dseg.imagehi, 4);
    EXPECT_EQ(dseg.penx, 1);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 32; ++c) ASSERT_EQ(intr44(10 + c, 20 + r), r * 32 + c + 1);
    EXPECT_EQ(intr44(42, 20), 0);

    // Partly off the right edge, the left edge, the bottom of page 1: the
    // part on the screen is drawn, nothing else.
    intr40();
    intr81(300, 0, 32, 4, img);
    EXPECT_EQ(intr44(319, 3), 3 * 32 + 20);
    intr81(-8, 10, 32, 1, img);
    EXPECT_EQ(intr44(0, 10), 9);
    intr81(0, 398, 32, 4, img);
    EXPECT_EQ(intr44(0, 399), 33);
    intr81(400, 0, 32, 4, img);
    intr81(0, -10, 32, 4, img);
    intr81(0, 0, -32, 4, img);

    screen(32);
    uint32_t px[8];
    for (int i = 0; i < 8; ++i) px[i] = 0x01020304u * (i + 1);
    intr81(2, 2, 8, 1, reinterpret_cast<uint8_t *>(px));
    EXPECT_EQ(static_cast<uint32_t>(intr44(3, 2)), 0x02040608u);  // as it is: no alpha forced
}

TEST(Mapping, ScreensTheDepthsCannotAddressAreNeverWrittenPastTheirEnd) {
    // 3 bytes a pixel, drawn at 4; 12 bits, drawn at 2 bytes. With 60 x 31
    // pixels neither ends on a row of the other's size.
    for (uint32_t bits : {24u, 12u}) {
        sim::framebuffer(60, 31, bits);
        rt::setfbp();
        uint32_t real = 60 * 31 * bits / 8;
        // Guard bytes just past the real screen's end, in its memory (a store
        // there lands in the same page of it).
        constexpr size_t guard = 60 * 31;
        uint8_t *mem = sim::screenmemory(real + guard);
        ASSERT_NE(mem, nullptr);
        memset(mem + real, 0xEE, guard);
        intr41(59, 30, 0x7FFF);
        EXPECT_EQ(intr44(59, 30), 0x7FFF);  // the whole screen is drawable now
        for (int y = 0; y < 31; ++y) {
            intr43(0, y);
            intr42(59, y, 0x1F);
        }
        intr43(0, 10);
        intr42(59, 30, 0x1F0000);      // a walk, point by point
        intr81(0, 20, 60, 11, dseg.framebuf);
        intr98();
        intr40();
        intr98();
        for (size_t i = 0; i < guard; ++i) ASSERT_EQ(mem[real + i], 0xEE) << bits << " " << i;
        intr41(0, 0, 0x1234);
        EXPECT_NE(intr44(0, 0), 0);
    }
}

}  // namespace
