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

std::string reference(const std::string &name) {
    return std::string(PIRT_SOURCE_DIR) + "/tests/fixtures/pictures/" + name + ".png";
}

// Compares the visible page with the approved picture of that name, or
// approves it when PIRT_UPDATE_PICTURES is set.
void matches(const std::string &name, int w, int h) {
    std::vector<uint32_t> shown(size_t(w) * h);
    ASSERT_TRUE(sim::visible(shown.data(), shown.size()));
    std::string ref = reference(name);
    if (getenv("PIRT_UPDATE_PICTURES") != nullptr) {
        ASSERT_TRUE(sim::screenshot(ref.c_str()));
        return;
    }
    int rw = 0, rh = 0, n = 0;
    uint8_t *px = stbi_load(ref.c_str(), &rw, &rh, &n, 3);
    ASSERT_NE(px, nullptr) << "no reference picture " << ref;
    ASSERT_EQ(rw, w);
    ASSERT_EQ(rh, h);
    size_t differ = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
        uint32_t want = uint32_t{px[3 * i]} << 16 | px[3 * i + 1] << 8 | px[3 * i + 2];
        differ += want != shown[i];
    }
    stbi_image_free(px);
    if (differ != 0) {
        std::string now = "/tmp/pirt-" + name + ".png";
        sim::screenshot(now.c_str());
        ADD_FAILURE() << differ << " pixels differ from " << ref << "; the new picture is " << now;
    }
}

TEST(Picture, PointerOverTheSceneMatchesItsReference) {
    sim::framebuffer(1280, 720, 16);
    sim::mouse(true);
    rt::setfbp();
    for (const palette4 &p : colours) {
        if (p.depth != 8 && p.depth != 32) continue;
        {
            rig::Stdout quiet;
            scene(p);
        }
        intr77(-1);  // at the centre, over the box and the lines
        const uint8_t move[] = {0x28, 60, 0x100 - 30};  // to (220, 130), over the accents
        sim::mousebytes(move, 3);
        intr78();
        matches("pointer-depth" + std::to_string(p.depth), 320, 200);
        intr77(0);
    }
}

TEST(Picture, SceneAtEveryDepthMatchesItsReference) {
    sim::framebuffer(1280, 720, 16);
    rt::setfbp();
    for (const palette4 &p : colours) {
        scene(p);
        matches("scene-depth" + std::to_string(p.depth), 320, 200);
    }
}

// Text by depth: attributes of the depth's kind (foreground, background).
struct textcolours {
    int32_t depth;
    int32_t attribs[4];  // plain, title, window, recolour
};
constexpr textcolours textattribs[] = {
    {0, {0x07, 0x1E, 0x2F, 0x4E}},
    {8, {0x0007, 0x0E01, 0x0F02, 0x0E04}},
    {16, {0x0000FFFF, 0x001FFFE0, 0x03E0FFFF, int32_t(0xF800FFE0)}},
    {24, {0x00C0C0C0, 0x00FFFF00, 0x0000FFFF, 0x00FF4040}},
    {32, {int32_t(0xFFC0C0C0), int32_t(0xFFFFFF00), int32_t(0x8000FFFF), int32_t(0xFFFF4040)}},
};

void puts6(int32_t dev, const char *s) {
    for (; *s != 0; ++s) intr8(dev, static_cast<uint8_t>(*s));
}

void textscene(const textcolours &t) {
    {
        rig::Stdout quiet;
        intr84(640, 480, t.depth);
    }
    intr69(t.attribs[1]);
    puts6(6, " Text on the graphics screen, 16 rows \x01\x02\x03\x04\x05\x06\r\n");
    intr69(t.attribs[0]);
    puts6(0x206, "14 rows: The quick brown fox jumps over the lazy dog. 0123456789\r\n");
    puts6(0x106, "8 rows: The quick brown fox jumps over the lazy dog. !\"#$%&'()*+,-./ \xb0\xb1\xb2\xdb\r\n");
    for (int c = 128; c < 256; ++c) intr8(0x106, c);
    // A window that wraps and scrolls: 24 columns, 5 rows, mode 0, cleared.
    // Cells are as high as the last glyph drawn: a carriage return through
    // the 16-row slot sets that height without drawing.
    intr69(t.attribs[2]);
    puts6(6, "\r");
    intr70(2, 7, 25, 11, 0, -1);
    puts6(6, "Line one wraps past the right edge of its window, ");
    puts6(6, "then lines two,\r\nthree,\r\nfour,\r\nfive and six scroll the window up.");
    // A window that drops what does not fit: mode 2.
    intr70(30, 7, 45, 9, 2, -1);
    puts6(6, "Mode 2 drops the end of this line\r\nand this one\r\nrow three\r\nno row four");
    // Recolour a block of cells: the glyphs keep their shapes.
    intr70(0, 13, 79, 29, 3, 0);
    intr69(t.attribs[0]);
    puts6(6, "   Recoloured: these cells take new colours, glyph by glyph.");
    intr72(3, 13, 14, 13, t.attribs[3]);
    // An installed font of 12 rows: the 16-row glyphs without their top two
    // and bottom two rows.
    static uint8_t font12[256 * 12];
    for (int c = 0; c < 256; ++c) memcpy(font12 + 12 * c, intr91(0) + 16 * c + 2, 12);
    intr92(12, font12);
    intr43(0, 15 * 16);
    puts6(6, "An installed 8 x 12 font: Hello, world.");
    intr92(16, intr91(0));
}

TEST(Picture, TextAtEveryDepthMatchesItsReference) {
    sim::framebuffer(1280, 720, 16);
    rt::setfbp();
    for (const textcolours &t : textattribs) {
        textscene(t);
        matches("text-depth" + std::to_string(t.depth), 640, 480);
    }
}

}  // namespace
