// Goal: the one clip that every drawing path goes through cuts points, runs
// and rectangles to the drawable area and the mapping, and never more.
// Method: a small screen of our own (10 columns, 4 drawable rows) over a
// buffer whose mapped length each case sets, so that the mapping can end in
// the middle of a row; then the image copy, whose partial clips at the wider
// depths are where a missing multiply by the pixel's size would hide.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "graphics/draw/clip.h"
#include "graphics/graphics.h"
#include "rig.h"

namespace {

uint8_t memory[256];

void tiny(uint32_t framelen) {
    dseg.scrwidth = 10;
    dseg.scrheight2 = 4;
    dseg.framebuf = memory;
    dseg.framelen = framelen;
}

TEST(Clip, SpansAreCutAtTheRowsEndsAndTheMappingsEnd) {
    struct {
        int64_t x, y, n;
        uint32_t size, framelen;
        bool any;
        int32_t x0;
        uint32_t n0;
    } cases[] = {
        {2, 1, 3, 2, 80, true, 2, 3},       // inside
        {-2, 0, 5, 2, 80, true, 0, 3},      // off the left
        {8, 0, 5, 2, 80, true, 8, 2},       // off the right: not onto the next row
        {-5, 2, 30, 1, 80, true, 0, 10},    // both ends
        {INT32_MIN, 3, int64_t{1} << 33, 4, 160, true, 0, 10},  // far off both ends
        {0, -1, 5, 2, 80, false, 0, 0},     // above
        {0, 4, 5, 2, 80, false, 0, 0},      // below the drawable rows
        {10, 0, 5, 2, 80, false, 0, 0},     // right of the screen
        {0, 0, 0, 2, 80, false, 0, 0},      // empty
        {3, 0, -4, 2, 80, false, 0, 0},     // negative
        {-1, 1, 3, 2, 80, true, 0, 2},      // from column -1: column 0 on
        {0, 1, 10, 2, 25, true, 0, 2},      // the mapping ends in the run: 12 whole pixels
        {0, 1, 10, 2, 38, true, 0, 9},      // the run overshoots the mapping by exactly one pixel
        {5, 1, 3, 2, 25, false, 0, 0},      // and before it
        {4, 1, 5, 4, 67, true, 4, 2},       // 16 whole pixels of 4 bytes, not 17
        {0, 0, 4, 4, 3, false, 0, 0},       // not one pixel mapped
    };
    for (const auto &c : cases) {
        tiny(c.framelen);
        rt::span s{};
        bool any = rt::clipspan(c.x, c.y, c.n, c.size, s);
        ASSERT_EQ(any, c.any) << c.x << "," << c.y << " n " << c.n;
        if (!any) continue;
        EXPECT_EQ(s.x, c.x0) << c.x << "," << c.y;
        EXPECT_EQ(s.n, c.n0) << c.x << "," << c.y;
        EXPECT_EQ(s.at, memory + (c.y * 10 + c.x0) * c.size) << c.x << "," << c.y;
        uint8_t *whole = rt::spanat(static_cast<int32_t>(c.x), static_cast<int32_t>(c.y), static_cast<uint32_t>(c.n), c.size);
        EXPECT_EQ(whole, s.x == c.x && s.n == c.n ? s.at : nullptr) << c.x << "," << c.y;
    }
}

// A horizontal line's own clip, in the machine's word: the same cuts as a
// span's, from its two columns in the order of the row.
TEST(Clip, ALinesRowIsCutAsASpanIs) {
    struct {
        int32_t y, left, right;
        uint32_t shift, framelen;
        bool any;
        int32_t x0;
        uint32_t n0;
    } cases[] = {
        {1, 2, 4, 1, 80, true, 2, 3},               // inside
        {0, INT32_MIN, INT32_MAX, 2, 160, true, 0, 10},  // far off both ends
        {0, 9, 9, 0, 80, true, 9, 1},  {0, 10, 12, 0, 80, false, 0, 0},  // the last column, and past it
        {0, -3, -1, 0, 80, false, 0, 0},            // left of the screen
        {2, -1, 3, 0, 80, true, 0, 4},              // from column -1: column 0 on
        {1, 0, 9, 1, 38, true, 0, 9},               // one pixel past the mapping's end
        {-1, 0, 5, 0, 80, false, 0, 0}, {4, 0, 5, 0, 80, false, 0, 0},  // above and below
        {1, 0, 9, 1, 25, true, 0, 2},               // the mapping ends in the row
        {1, 5, 7, 1, 25, false, 0, 0},              // and before it
    };
    for (const auto &c : cases) {
        tiny(c.framelen);
        rt::span s{};
        bool any = rt::cliprow(c.y, c.left, c.right, c.shift, s);
        ASSERT_EQ(any, c.any) << c.y << ": " << c.left << " to " << c.right;
        if (!any) continue;
        EXPECT_EQ(s.x, c.x0) << c.y << ": " << c.left;
        EXPECT_EQ(s.n, c.n0) << c.y << ": " << c.left;
        EXPECT_EQ(s.at, memory + ((c.y * 10 + c.x0) << c.shift)) << c.y << ": " << c.left;
    }
    rt::span s{};
    tiny(80);
    dseg.scrwidth = 0;  // no columns: nothing, whatever the columns asked
    EXPECT_FALSE(rt::cliprow(0, 0, 5, 0, s));
    EXPECT_FALSE(rt::cliprow(0, -5, INT32_MAX, 0, s));
    dseg.scrwidth = 0x10000;  // y * width past 2^32 would wrap to a small index
    dseg.scrheight2 = 0x10001;
    dseg.framelen = 0xFFFFFFFF;
    EXPECT_FALSE(rt::cliprow(0x10000, 0, 3, 0, s));
    EXPECT_TRUE(rt::cliprow(0xFFFF, 0, 3, 0, s));
}

TEST(Clip, PointsAreDrawableMappedAndTheirIndexDoesNotWrap) {
    struct {
        int32_t x, y;
        uint32_t shift, framelen;
        bool in;
    } cases[] = {
        {9, 3, 1, 80, true},  {9, 3, 1, 79, false},  // the last pixel's last byte
        {0, 0, 2, 4, true},   {1, 0, 2, 7, false},
        {-1, 0, 0, 80, false}, {10, 0, 0, 80, false}, {0, -1, 0, 80, false}, {0, 4, 0, 80, false},
    };
    for (const auto &c : cases) {
        tiny(c.framelen);
        uint32_t index = 0;
        ASSERT_EQ(rt::clippoint(c.x, c.y, c.shift, index), c.in) << c.x << "," << c.y << " " << c.framelen;
        if (c.in) {
            EXPECT_EQ(index, uint32_t(c.y * 10 + c.x));
        }
    }
    // y * width past 2^32 wraps to a small index, which the mapping would pass.
    dseg.scrwidth = 0x10000;
    dseg.scrheight2 = 0x10001;
    dseg.framelen = 0xFFFFFFFF;
    uint32_t index;
    EXPECT_FALSE(rt::clippoint(0, 0x10000, 0, index));
    EXPECT_TRUE(rt::clippoint(0, 0xFFFF, 0, index));
}

TEST(Clip, BlocksAndTheirMappedRows) {
    tiny(80);
    EXPECT_EQ(rt::blockat(2, 1, 3, 3, 2), memory + 24);
    EXPECT_EQ(rt::blockat(0, 0, 10, 4, 2), memory);
    EXPECT_EQ(rt::blockat(-1, 1, 3, 3, 2), nullptr);
    EXPECT_EQ(rt::blockat(8, 1, 3, 1, 2), nullptr);
    EXPECT_EQ(rt::blockat(2, -1, 3, 2, 2), nullptr);
    EXPECT_EQ(rt::blockat(2, 2, 3, 3, 2), nullptr);
    EXPECT_EQ(rt::blockat(2, 2, 0, 1, 2), nullptr);
    tiny(49);  // the last row's run ends at byte 50
    EXPECT_EQ(rt::blockat(2, 0, 3, 3, 2), nullptr);
    EXPECT_EQ(rt::blockat(2, 0, 3, 2, 2), memory + 4);

    struct {
        rt::rect r;
        uint32_t size, framelen;
        int64_t rows;
    } cases[] = {
        {{2, 0, 3, 4}, 2, 80, 4}, {{2, 0, 3, 4}, 2, 50, 3}, {{2, 0, 3, 4}, 2, 49, 2},
        {{2, 2, 3, 2}, 2, 50, 1}, {{2, 0, 3, 4}, 2, 9, 0},  {{2, 3, 3, 1}, 2, 50, 0},
        {{0, 0, 10, 4}, 4, 160, 4}, {{0, 0, 10, 4}, 4, 159, 3},
    };
    for (const auto &c : cases) {
        tiny(c.framelen);
        EXPECT_EQ(rt::mappedrows(c.r, c.size), c.rows) << c.r.x << "," << c.r.y << " " << c.framelen;
    }
    tiny(80);
    EXPECT_EQ(rt::mappedbytes(70, 20), 10u);
    EXPECT_EQ(rt::mappedbytes(0, 20), 20u);
    EXPECT_EQ(rt::mappedbytes(80, 1), 0u);
}

// Every form of the clip against the one rule, pixel by pixel, over a grid
// of positions, lengths, pixel sizes and mappings that end anywhere in a
// row: a point is drawable and wholly mapped; a run's clip is exactly its
// pixels that are; a rectangle's block is there only when all of its are,
// and its mapped rows are the top ones whose every clipped pixel is.
TEST(Clip, EveryFormAgreesWithThePixelRuleOverAGrid) {
    auto in = [](int64_t x, int64_t y, uint32_t size) {
        return x >= 0 && x < 10 && y >= 0 && y < 4 && uint64_t(y * 10 + x + 1) * size <= dseg.framelen;
    };
    const uint32_t lengths[] = {0, 1, 7, 24, 25, 38, 39, 40, 79, 80, 120, 160};
    for (uint32_t framelen : lengths)
        for (uint32_t size : {1u, 2u, 3u, 4u})
            for (int64_t y = -1; y <= 4; ++y)
                for (int64_t x = -3; x <= 12; ++x) {
                    tiny(framelen);
                    uint32_t shift = size == 4 ? 2 : size - 1, index = 0;
                    std::string at = std::to_string(x) + "," + std::to_string(y) + " size " + std::to_string(size) +
                                     " mapped " + std::to_string(framelen);
                    if (size != 3) {
                        ASSERT_EQ(rt::clippoint(int32_t(x), int32_t(y), shift, index), in(x, y, size)) << at;
                    }
                    for (int64_t n = 0; n <= 13; ++n) {
                        int64_t first = -1, count = 0;
                        for (int64_t i = x; i < x + n; ++i)
                            if (in(i, y, size)) {
                                if (first < 0) first = i;
                                ++count;
                            }
                        rt::span s{}, row{};
                        bool any = rt::clipspan(x, y, n, size, s);
                        ASSERT_EQ(any, count > 0) << at << " n " << n;
                        if (any) {
                            EXPECT_EQ(s.x, first) << at << " n " << n;
                            EXPECT_EQ(int64_t(s.n), count) << at << " n " << n;
                            EXPECT_EQ(s.at, memory + (y * 10 + first) * size) << at << " n " << n;
                        }
                        if (size != 3 && n > 0) {
                            bool rowany = rt::cliprow(int32_t(y), int32_t(x), int32_t(x + n - 1), shift, row);
                            ASSERT_EQ(rowany, any) << at << " n " << n;
                            if (rowany) {
                                EXPECT_EQ(row.x, s.x) << at << " n " << n;
                                EXPECT_EQ(row.n, s.n) << at << " n " << n;
                                EXPECT_EQ(row.at, s.at) << at << " n " << n;
                            }
                        }
                        bool whole = n > 0 && count == n;
                        EXPECT_EQ(rt::spanat(int32_t(x), int32_t(y), uint32_t(n), size),
                                  whole ? memory + (y * 10 + x) * size : nullptr) << at << " n " << n;
                        for (int64_t h = 1; h <= 3; ++h) {
                            bool all = n > 0;
                            for (int64_t r = y; r < y + h && all; ++r)
                                for (int64_t i = x; i < x + n && all; ++i) all = in(i, r, size);
                            EXPECT_EQ(rt::blockat(x, y, n, h, size), all ? memory + (y * 10 + x) * size : nullptr)
                                << at << " " << n << "x" << h;
                            rt::rect r = {x, y, n, h};
                            if (!rt::cliprect(r)) continue;
                            int64_t rows = 0;
                            for (bool mapped = true; mapped && rows < r.h; rows += mapped)
                                for (int64_t i = r.x; i < r.x + r.w && mapped; ++i) mapped = in(i, r.y + rows, size);
                            EXPECT_EQ(rt::mappedrows(r, size), rows) << at << " " << n << "x" << h;
                        }
                    }
                }
}

// The copy's bytes where they land, at every depth a mode set gives.
TEST(ImageCopy, PartlyOffTheLeftOrTheTopAtEveryDepth) {
    for (int32_t depth : {8, 16, 24, 32}) {
        sim::framebuffer(1280, 720, 16);
        rt::setfbp();
        intr84(320, 200, depth);
        const uint32_t b = depth == 8 ? 1 : depth == 16 ? 2 : 4, pitch = 320 * b;
        std::vector<uint8_t> img(8 * 4 * b);
        for (size_t i = 0; i < img.size(); ++i) img[i] = static_cast<uint8_t>(i + 1);
        // 3 columns off the left: columns 3 to 7 of each row at 0 to 4.
        intr81(-3, 10, 8, 2, img.data());
        for (int r = 0; r < 2; ++r) {
            EXPECT_EQ(memcmp(dseg.framebuf + (10 + r) * pitch, &img[(r * 8 + 3) * b], 5 * b), 0) << depth << " row " << r;
            EXPECT_EQ(dseg.framebuf[(10 + r) * pitch + 5 * b], 0) << depth << " row " << r;
        }
        // 2 rows above the top: rows 2 and 3 at rows 0 and 1.
        intr81(20, -2, 8, 4, img.data());
        for (int r = 0; r < 2; ++r)
            EXPECT_EQ(memcmp(dseg.framebuf + r * pitch + 20 * b, &img[(r + 2) * 8 * b], 8 * b), 0) << depth << " row " << r;
        EXPECT_EQ(dseg.framebuf[2 * pitch + 20 * b], 0) << depth;
    }
}

}  // namespace
