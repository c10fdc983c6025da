// Goal: the pixel formats convert as displays do, in every path the
// emulated screen presents through. Method: fixed tables of values worked
// out by hand from the formats (a component's top bits repeated below it),
// against the pure functions and the row converters, the vector path's
// eight at a time and its scalar tail alike.
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "graphics/draw/blend.h"
#include "graphics/screen/pixels.h"

namespace {

TEST(Pixels, ComponentsWidenByRepeatingTheirTopBits) {
    struct {
        uint32_t v, length, want;
    } cases[] = {
        {0, 5, 0},    {1, 5, 8},    {15, 5, 123}, {16, 5, 132}, {30, 5, 247}, {31, 5, 255},
        {0, 6, 0},    {1, 6, 4},    {31, 6, 125}, {32, 6, 130}, {63, 6, 255}, {0, 1, 0},
        {1, 1, 255},  {5, 3, 182},  {0xAB, 8, 0xAB}, {9, 4, 0x99}, {7, 0, 0},
    };
    for (auto c : cases) EXPECT_EQ(rt::widenbits(c.v, c.length), c.want) << c.v << " of " << c.length << " bits";
}

TEST(Pixels, SixteenBitPixelsReadAsDisplaysShowThem) {
    struct {
        uint32_t half, rgb;
    } cases[] = {
        {0x0000, 0x000000}, {0xFFFF, 0xFFFFFF}, {0xF800, 0xFF0000}, {0x07E0, 0x00FF00}, {0x001F, 0x0000FF},
        {0x8410, 0x848284}, {0x1234, 0x1045A5}, {0x0821, 0x080408},
    };
    for (auto c : cases) EXPECT_EQ(rt::rgb565(c.half), c.rgb) << std::hex << c.half;
}

fb_var_screeninfo layoutof(uint32_t bits, uint32_t r, uint32_t rl, uint32_t g, uint32_t gl, uint32_t b, uint32_t bl) {
    fb_var_screeninfo v{};
    v.bits_per_pixel = bits;
    v.red = {r, rl, 0};
    v.green = {g, gl, 0};
    v.blue = {b, bl, 0};
    return v;
}

TEST(Pixels, WordsPackIntoEachLayout) {
    fb_var_screeninfo rgb = layoutof(32, 16, 8, 8, 8, 0, 8), bgr = layoutof(32, 0, 8, 8, 8, 16, 8),
                      half = layoutof(16, 11, 5, 5, 6, 0, 5);
    EXPECT_TRUE(rt::isxrgb(rgb));
    EXPECT_FALSE(rt::isxrgb(bgr));
    EXPECT_EQ(rt::pack(0x123456, rt::packingof(rgb)), 0x123456u);
    EXPECT_EQ(rt::pack(0x123456, rt::packingof(bgr)), 0x563412u);
    EXPECT_EQ(rt::pack(0xFF8040, rt::packingof(half)), 0xFC08u);  // 31, 32, 8
    EXPECT_EQ(rt::pack(0x123456, rt::packingof(layoutof(32, 16, 0, 8, 8, 0, 8))), 0x003456u) << "red not stored";
}

std::vector<uint8_t> halves(std::initializer_list<uint16_t> v) {
    std::vector<uint8_t> b(v.size() * 2);
    memcpy(b.data(), std::data(v), b.size());
    return b;
}

std::vector<uint32_t> words(const std::vector<uint8_t> &b) {
    std::vector<uint32_t> w(b.size() / 4);
    memcpy(w.data(), b.data(), b.size());
    return w;
}

// Nine 16-bit pixels onto a 0x00RRGGBB screen: eight through the vector
// path where the machine has one, the ninth through the plain one; and the
// same through the table path of a blue-first screen, scaled and stepped.
TEST(Pixels, SixteenBitRowsConvertAlikeOnEveryPath) {
    std::vector<uint8_t> src = halves({0x0000, 0xFFFF, 0xF800, 0x07E0, 0x001F, 0x8410, 0x1234, 0x0821, 0x8410});
    std::vector<uint32_t> want = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF,
                                  0x848284, 0x1045A5, 0x080408, 0x848284};
    std::vector<uint8_t> out(9 * 4);
    rt::rowconverter(2, false, 4, true)(src.data(), out.data(), 9, 1, 1);
    EXPECT_EQ(words(out), want);

    fb_var_screeninfo bgr = layoutof(32, 0, 8, 8, 8, 16, 8);
    rt::pixeltables(rt::packingof(bgr), false, true, [](uint32_t) { return 0u; });
    std::vector<uint8_t> scaled(10 * 4);
    rt::rowconverter(2, false, 4, false)(src.data(), scaled.data(), 5, 2, 2);  // pixels 0, 2, 4, 6, 8 twice each
    std::vector<uint32_t> expect;
    for (uint32_t i : {0u, 2u, 4u, 6u, 8u})
        for (int k = 0; k < 2; ++k) expect.push_back(rt::pack(want[i], rt::packingof(bgr)));
    EXPECT_EQ(words(scaled), expect);
    EXPECT_EQ(words(scaled)[2], 0x0000FFu) << "red lands in the low byte";
}

// Every 16-bit value widened to 0x00RRGGBB at scales 1 and 2, through the
// row routine the present chooses (on the Pi the NEON form, eight pixels a
// step) and through the board's vector form itself where it has one, with
// every length of tail and nothing written past the row.
TEST(Pixels, EverySixteenBitValueWidensAlikeAtScalesOneAndTwo) {
    std::vector<uint8_t> src(65536 * 2 + 2);
    for (uint32_t v = 0; v < 65536; ++v) memcpy(&src[2 * v + 1], &v, 2);  // odd addresses too
    fb_var_screeninfo xrgb = layoutof(32, 16, 8, 8, 8, 0, 8);
    rt::pixeltables(rt::packingof(xrgb), false, true, [](uint32_t) { return 0u; });  // the table path's
    rt::rowfn widen = rt::rowconverter(2, false, 4, true);
    for (uint32_t scale : {1u, 2u})
        for (uint32_t n : {65536u, 0u, 1u, 7u, 8u, 9u, 15u, 17u}) {
            std::vector<uint8_t> out(size_t{65536} * 4 * 2 + 8, 0xEE), direct = out;
            widen(&src[1], out.data(), n, scale, 1);
            if (rt::vectorspans.widen != nullptr) rt::vectorspans.widen(&src[1], direct.data(), n, scale);
            for (uint32_t i = 0; i < n * scale; ++i) {
                uint32_t got;
                memcpy(&got, &out[4 * i], 4);
                ASSERT_EQ(got, rt::rgb565(i / scale)) << "value " << i / scale << " at scale " << scale;
            }
            EXPECT_EQ(out[4 * n * scale], 0xEE) << "past the row of " << n;
            if (rt::vectorspans.widen != nullptr) {
                EXPECT_EQ(direct, out) << n << " at scale " << scale;
            }
        }
}

TEST(Pixels, PaletteIndexesGoThroughTheirEntries) {
    fb_var_screeninfo packed24 = layoutof(24, 16, 8, 8, 8, 0, 8);
    rt::pixeltables(rt::packingof(packed24), false, false, [](uint32_t i) { return i * 0x010203u; });
    uint8_t src[3] = {0, 1, 0x40};
    uint8_t out[9];
    rt::rowconverter(1, false, 3, false)(src, out, 3, 1, 1);
    const uint8_t want[9] = {0, 0, 0, 3, 2, 1, 0xC0, 0x80, 0x40};
    EXPECT_EQ(memcmp(out, want, 9), 0);
    rt::setindexed(1, 0xABCDEF);
    rt::rowconverter(1, false, 3, false)(src, out, 3, 1, 1);
    EXPECT_EQ(out[3], 0xEF);
    EXPECT_EQ(out[5], 0xAB);
}

}  // namespace
