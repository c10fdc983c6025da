// Goal: a whole scene drawn at each depth looks as it did when it was last
// looked at and approved. Method: lines, fills, patterned and blended lines,
// exclusive-or plots and an image copy on the simulated screen; the visible
// page is compared pixel for pixel with a committed PNG. When they differ the
// new picture is written to /tmp and its path printed; PIRT_UPDATE_PICTURES=1
// writes new references instead (look at them before committing).
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>

#include "graphics/graphics.h"
#include "rig.h"

namespace {

// Colours of the scene by depth: background, lines, fill, accent.
struct palette4 {
    int32_t depth;
    uint32_t c[4];
};
constexpr palette4 colours[] = {
    {0, {1, 14, 4, 0x8F}},  // accent: exclusive or with 15
    {8, {1, 14, 40, 200}},
    {16, {0x001F, 0xFFE0, 0xF800, 0x07E0}},
    {24, {0x000080, 0xFFFF00, 0xFF0000, 0x00FF00}},
    {32, {0xFF000080, 0xFFFFFF00, 0xFFFF0000, 0x8000FF00}},  // accent half transparent
};

void scene(const palette4 &p) {
    intr84(320, 200, p.depth);
    for (int y = 0; y < 200; ++y) {  // background by horizontal fills
        intr43(0, y);
        intr42(319, y, static_cast<int32_t>(p.c[0]));
    }
    for (int y = 20; y < 60; ++y) {  // a filled box
        intr43(20, y);
        intr42(99, y, static_cast<int32_t>(p.c[2]));
    }
    intr43(0, 0);  // diagonals and a frame
    intr42(319, 199, static_cast<int32_t>(p.c[1]));
    intr43(319, 0);
    intr42(0, 199, static_cast<int32_t>(p.c[1]));
    intr43(10, 190);
    intr42(310, 10, static_cast<int32_t>(p.c[1]));
    // A dotted line: the pattern sits in bits 8-15 (palette depths) or 24-31.
    uint32_t dotted = p.depth <= 8 ? p.c[1] | 0xCC00 : p.depth < 32 ? p.c[1] | 0xCC000000 : p.c[1];
    intr43(0, 100);
    intr42(319, 120, static_cast<int32_t>(dotted));
    for (int i = 0; i < 40; ++i) intr41(200 + i, 150 + i / 2, static_cast<int32_t>(p.c[3]));
    for (int y = 70; y < 90; ++y) {  // over the box: blended at 32, xor at 0
        intr43(60, y);
        intr42(140, y + 30, static_cast<int32_t>(p.c[3]));
    }
    // An image copy: a 32 x 16 gradient in the depth's own pixel format.
    int b = p.depth < 16 ? 1 : p.depth == 16 ? 2 : 4;
    std::vector<uint8_t> img(32 * 16 * b);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) {
            uint32_t v = b == 1 ? 32 + (x + y) % 200 : b == 2 ? (x << 11 | y << 6 | 0x1F) : (0xFF000000 | x << 19 | y << 12 | 0x80);
            memcpy(&img[(y * 32 + x) * b], &v, b);
        }
    intr81(240, 30, 32, 16, img.data());
    intr81(300, 60, 32, 16, img.data());  // clipped at the right edge
}

std::string reference(int32_t depth) {
    return std::string(PIRT_SOURCE_DIR) + "/tests/fixtures/pictures/scene-depth" + std::to_string(depth) + ".png";
}

TEST(Picture, SceneAtEveryDepthMatchesItsReference) {
    sim::framebuffer(1280, 720, 16);
    rt::setfbp();
    for (const palette4 &p : colours) {
        scene(p);
        std::vector<uint32_t> shown(320 * 200);
        ASSERT_TRUE(sim::visible(shown.data(), shown.size()));
        std::string ref = reference(p.depth);
        if (getenv("PIRT_UPDATE_PICTURES") != nullptr) {
            ASSERT_TRUE(sim::screenshot(ref.c_str()));
            continue;
        }
        int w = 0, h = 0, n = 0;
        uint8_t *px = stbi_load(ref.c_str(), &w, &h, &n, 3);
        ASSERT_NE(px, nullptr) << "no reference picture " << ref;
        ASSERT_EQ(w, 320);
        ASSERT_EQ(h, 200);
        size_t differ = 0;
        for (size_t i = 0; i < shown.size(); ++i) {
            uint32_t want = uint32_t{px[3 * i]} << 16 | px[3 * i + 1] << 8 | px[3 * i + 2];
            differ += want != shown[i];
        }
        stbi_image_free(px);
        if (differ != 0) {
            std::string now = "/tmp/pirt-scene-depth" + std::to_string(p.depth) + ".png";
            sim::screenshot(now.c_str());
            ADD_FAILURE() << differ << " pixels differ from " << ref << "; the new picture is " << now;
        }
    }
}

}  // namespace
