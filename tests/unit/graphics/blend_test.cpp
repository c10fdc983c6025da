// Goal: the span blends of depth 32 give exactly the bytes of the plots
// they stand for, in both forms: the vector form of this machine (SSE2 on
// the PC, NEON under the ARM emulator) is held to the scalar one, and the
// scalar one to blend() pixel by pixel.
// Method: every alpha with every byte of the colour and of the old pixel
// (each lane a different byte, so that a lane mixed up shows); then random
// spans at every byte alignment and every length up to a few vectors, with
// guard bytes on both sides.
#include <gtest/gtest.h>

#include <string.h>

#include <random>
#include <vector>

#include "graphics/draw/blend.h"
#include "graphics/draw/depth.h"
#include "rig.h"

namespace {

uint32_t lanes(uint32_t top, uint32_t v) { return top << 24 | (v ^ 0x5A) << 16 | (255 - v) << 8 | v; }

std::vector<uint8_t> words(const std::vector<uint32_t> &w) {
    std::vector<uint8_t> b(w.size() * 4);
    memcpy(b.data(), w.data(), b.size());
    return b;
}

TEST(Blend, EveryAlphaAndByteGivesThePlotsBytesInBothForms) {
    ASSERT_NE(rt::vectorspans.fill, nullptr);
    std::vector<uint32_t> old(256 * 256), colours(256 * 256);
    for (uint32_t i = 0; i < old.size(); ++i) old[i] = lanes(i >> 8 & 0xFF, (i & 255) * 7 & 255);
    for (uint32_t alpha = 0; alpha < 256; ++alpha) {
        // A fill of each colour byte onto every old byte.
        for (uint32_t s = 0; s < 256; s += 51) {
            uint32_t colour = lanes(alpha, s);
            std::vector<uint8_t> scalar = words(old), vector = words(old);
            rt::scalarspans.fill(scalar.data(), colour, uint32_t(old.size()));
            rt::vectorspans.fill(vector.data(), colour, uint32_t(old.size()));
            ASSERT_EQ(scalar, vector) << "fill of " << std::hex << colour;
            for (uint32_t i = 0; i < old.size(); i += 257)
                ASSERT_EQ(rt::loadword(&scalar[i * 4]), rt::blend(colour, old[i])) << std::hex << colour << " " << old[i];
        }
        // A row: every colour byte at this alpha onto every old byte.
        for (uint32_t i = 0; i < colours.size(); ++i) colours[i] = lanes(alpha, i >> 8);
        std::vector<uint8_t> from = words(colours), scalar = words(old), vector = words(old);
        rt::scalarspans.row(scalar.data(), from.data(), uint32_t(old.size()));
        rt::vectorspans.row(vector.data(), from.data(), uint32_t(old.size()));
        ASSERT_EQ(scalar, vector) << "row at alpha " << alpha;
        for (uint32_t i = 0; i < old.size(); i += 97)
            ASSERT_EQ(rt::loadword(&scalar[i * 4]), rt::blend(colours[i], old[i])) << std::hex << colours[i];
    }
}

TEST(Blend, RandomSpansAtEveryAlignmentAndLengthTouchOnlyTheirPixels) {
    std::mt19937 random(20261221);
    constexpr size_t guard = 32;
    for (uint32_t offset = 0; offset < 16; ++offset)
        for (uint32_t n = 0; n <= 80; ++n) {  // a few of the widest steps (32 pixels)
            std::vector<uint8_t> start(guard * 2 + offset + n * 4), from(start.size());
            for (auto &b : start) b = uint8_t(random());
            for (auto &b : from) b = uint8_t(random());
            uint32_t colour = random();
            // Sources of kind 2 are opaque but for one pixel in about 20: the
            // vector rows' opaque steps beside their blends.
            std::vector<uint8_t> mostly = from;
            for (size_t i = 3; i < mostly.size(); i += 4) mostly[i] = random() % 20 == 0 ? uint8_t(random()) : 0xFF;
            uint8_t *at = nullptr;
            for (int kind = 0; kind < 3; ++kind) {
                std::vector<uint8_t> scalar = start, vector = start;
                if (kind == 0) {
                    rt::scalarspans.fill(scalar.data() + guard + offset, colour, n);
                    rt::vectorspans.fill(vector.data() + guard + offset, colour, n);
                } else {
                    const uint8_t *source = (kind == 1 ? from : mostly).data() + guard;
                    rt::scalarspans.row(scalar.data() + guard + offset, source, n);
                    rt::vectorspans.row(vector.data() + guard + offset, source, n);
                    for (uint32_t i = 0; i < n; ++i)
                        ASSERT_EQ(rt::loadword(&scalar[guard + offset + 4 * i]),
                                  rt::blend(rt::loadword(source + 4 * i), rt::loadword(&start[guard + offset + 4 * i])))
                            << "row pixel " << i << " of " << n;
                }
                ASSERT_EQ(scalar, vector) << (kind ? "row" : "fill") << " of " << n << " at offset " << offset << " kind " << kind;
                at = scalar.data();
                EXPECT_EQ(memcmp(at, start.data(), guard + offset), 0) << "before the span";
                EXPECT_EQ(memcmp(at + guard + offset + n * 4, start.data() + guard + offset + n * 4, guard), 0)
                    << "after the span of " << n;
            }
        }
    // A row onto itself, as a move of a row onto the same row makes.
    std::vector<uint8_t> same(4 * 37), copy;
    for (auto &b : same) b = uint8_t(random());
    copy = same;
    rt::vectorspans.row(same.data(), same.data(), 37);
    rt::scalarspans.row(copy.data(), copy.data(), 37);
    EXPECT_EQ(same, copy);
}

// The plain fills of both forms store the value, and nothing else, at every
// alignment and every length through the vector steps and their tails.
TEST(Blend, PlainFillsOfBothFormsAtEveryAlignmentAndLength) {
    constexpr size_t guard = 64;
    struct {
        void (*scalar)(uint8_t *, uint32_t, uint32_t), (*vector)(uint8_t *, uint32_t, uint32_t);
        uint32_t size, value;
    } forms[] = {
        {rt::scalarspans.bytes, rt::vectorspans.bytes, 1, 0x1234A5},
        {rt::scalarspans.halves, rt::vectorspans.halves, 2, 0x1234A5C3},
        {rt::scalarspans.words, rt::vectorspans.words, 4, 0x89A5C3E1},
    };
    for (const auto &f : forms)
        for (uint32_t offset = 0; offset < 16; ++offset)
            for (uint32_t n = 0; n <= 700; n += n < 300 ? 1 : 7) {  // past the 256-byte steps at every size
                std::vector<uint8_t> want(2 * guard + 16 + 4 * 700, 0xEE), scalar = want, vector = want;
                for (uint32_t i = 0; i < n; ++i) memcpy(&want[guard + offset + i * f.size], &f.value, f.size);
                f.scalar(scalar.data() + guard + offset, f.value, n);
                f.vector(vector.data() + guard + offset, f.value, n);
                ASSERT_EQ(scalar, want) << f.size << "-byte scalar fill of " << n << " at " << offset;
                ASSERT_EQ(vector, want) << f.size << "-byte vector fill of " << n << " at " << offset;
            }
}

// The image rows' copy of both forms: the bytes, and nothing else, at every
// alignment of either side and every length through the steps and tails.
TEST(Blend, CopiesOfBothFormsAtEveryAlignmentAndLength) {
    std::vector<uint8_t> from(400);
    for (size_t i = 0; i < from.size(); ++i) from[i] = uint8_t(i * 7 + 1);
    for (uint32_t offset = 0; offset < 8; ++offset)
        for (uint32_t n = 0; n <= 300; n += (n < 140 ? 1 : 13)) {
            std::vector<uint8_t> want(400, 0xEE), scalar = want, vector = want;
            memcpy(&want[16 + offset], &from[3], n);
            rt::scalarspans.copy(&scalar[16 + offset], &from[3], n);
            rt::vectorspans.copy(&vector[16 + offset], &from[3], n);
            ASSERT_EQ(scalar, want) << n << " at " << offset;
            ASSERT_EQ(vector, want) << n << " at " << offset;
        }
}

// Where one side has no share (an opaque colour, or alpha 0 onto a pixel)
// the blend is each colour byte less one, saturating: the shortcut the
// spans take for scrolls and clears, for every byte in every lane.
TEST(Blend, NoShareOnOneSideIsTheDecrement) {
    for (uint32_t c = 0; c < 256; ++c)
        for (uint32_t d = 0; d < 256; d += 15) {
            uint32_t colour = lanes(0, c) & 0x00FFFFFF;
            ASSERT_EQ(rt::blend(0xFF000000 | colour, lanes(d, d)), rt::dimmed(0xFF000000 | colour)) << c;
            ASSERT_EQ(rt::blend(colour, lanes(d, c)), rt::dimmed(lanes(d, c))) << c << " under alpha 0";
        }
}

// The plot's own blend, in each form the board may choose (on the Pi the
// vector form's plot, NEON's lanes; on the PC the depth's own, SSE2's).
TEST(Blend, APlotAtDepth32BlendsAsTheSpansDo) {
    rig::Stdout quiet;
    const rt::blendspans *before = rt::spans;
    for (unsigned long hwcap : {0ul, 1ul << 12}) {
        rt::choosespans(hwcap);
        intr84(256, 256, 32);
        ASSERT_NE(dseg.framebuf, nullptr);
        for (uint32_t alpha = 0; alpha < 256; alpha += 5)
            for (uint32_t s = 0; s < 256; s += 3) {
                uint32_t colour = lanes(alpha, s);
                for (uint32_t d = 0; d < 256; ++d) rt::storeword(dseg.framebuf + d * 4, lanes(d * 13 & 255, d));
                for (int32_t d = 0; d < 256; ++d) intr41(d, 0, int32_t(colour));
                for (uint32_t d = 0; d < 256; ++d)
                    ASSERT_EQ(rt::loadword(dseg.framebuf + d * 4), rt::blend(colour, lanes(d * 13 & 255, d)))
                        << std::hex << colour << " onto " << lanes(d * 13 & 255, d) << " with hwcap " << hwcap;
            }
        intr41(256, 0, -1);  // off the screen: only the pen moves
        EXPECT_EQ(dseg.penx, 256);
    }
    rt::spans = before;
    rt::choosedepth();
}

TEST(Blend, TheFormIsChosenFromTheBoardsCapabilities) {
    const rt::blendspans *before = rt::spans;
#if defined(__arm__)
    rt::choosespans(0);  // a Pi 1 or Zero: no NEON
    EXPECT_EQ(rt::spans, &rt::scalarspans);
    rt::choosespans(1ul << 12);
    EXPECT_EQ(rt::spans, &rt::vectorspans);
#else
    rt::choosespans(0);  // SSE2 is the PC build's baseline
    EXPECT_EQ(rt::spans, &rt::vectorspans);
#endif
    rt::spans = before;
}

}  // namespace
