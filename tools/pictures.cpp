// The reference's pictures, drawn by the runtime itself on the simulated
// platform, so that they show what the runtime does and cannot drift from
// it: each is drawn through the intrinsics on a screen of its own and
// written from the simulated display's visible page, enlarged by a whole
// factor where the pixels are too small to see.
//
// usage: pictures FOLDER    (writes FOLDER/NAME.png for every picture)
#include <pirt.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "png.h"
#include "sim.h"

namespace {

std::string folder;
bool failed = false;

// The top-left w x h pixels of the visible page, each made a scale x scale
// block, as folder/name.png.
void save(const char *name, int w, int h, int scale) {
    std::vector<uint32_t> shown(size_t(dseg.scrwidth) * dseg.scrheight);
    std::vector<uint8_t> rgb(size_t(w) * scale * h * scale * 3);
    if (!sim::visible(shown.data(), shown.size())) {
        failed = true;
        return;
    }
    for (int y = 0; y < h * scale; ++y)
        for (int x = 0; x < w * scale; ++x) {
            uint32_t c = shown[size_t(y / scale) * dseg.scrwidth + x / scale];
            uint8_t *p = &rgb[(size_t(y) * w * scale + x) * 3];
            p[0] = uint8_t(c >> 16), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c);
        }
    std::string path = folder + "/" + name + ".png";
    const char *why = nullptr;
    if (!png::write(path.c_str(), w * scale, h * scale, rgb.data(), &why)) {
        fprintf(stderr, "pictures: %s: %s\n", path.c_str(), why);
        failed = true;
    }
}

void box(int x, int y, int w, int h, int32_t colour) {
    for (int r = 0; r < h; ++r) {
        intr43(x, y + r);
        intr42(x + w - 1, y + r, colour);
    }
}

// The 256 glyphs of a font in 16 rows of 16, with a pixel between cells,
// white on black, plotted from the font's own table (intrinsic 91): device
// 6 would take glyphs 10 and 13 for a new line and a return.
void font(const char *name, int32_t selector, int rows) {
    intr84(16 * 9 + 1, 16 * (rows + 1) + 1, 8);
    const uint8_t *glyphs = intr91(selector);
    for (int c = 0; c < 256; ++c)
        for (int r = 0; r < rows; ++r)
            for (int k = 0; k < 8; ++k)
                if (glyphs[c * rows + r] & 0x80 >> k) intr41(1 + c % 16 * 9 + k, 1 + c / 16 * (rows + 1) + r, 15);
    save(name, 16 * 9 + 1, 16 * (rows + 1) + 1, 2);
}

// The default palette after a mode set at depth 8: index 16 r + c in row r,
// column c.
void palette() {
    intr84(16 * 12, 16 * 12, 8);
    for (int i = 0; i < 256; ++i) box(i % 16 * 12, i / 16 * 12, 11, 11, i);
    save("palette", 16 * 12, 16 * 12, 2);
}

// The pointer at depth 8 over the default palette's grey 7.
void pointer() {
    sim::mouse(true);
    intr84(24, 32, 8);
    box(0, 0, 24, 32, 7);
    intr85();  // centred: its tip at (12, 16)
    dseg.micex = 4, dseg.micey = 4;
    intr77(1);
    intr78();
    save("pointer", 24, 32, 8);
    intr77(0);
    sim::mouse(false);
}

// One line of 64 points for each pattern of the table in the reference, at
// depth 8 in white: the pattern is bits 8 to 15 of the colour.
void patterns() {
    static const int32_t pattern[] = {0x00, 0x55, 0x0F, 0x33, 0x01, 0x7F, 0x80};
    intr84(72, 8 * 7, 8);
    for (int i = 0; i < 7; ++i) {
        intr43(4, 4 + 8 * i);
        intr42(67, 4 + 8 * i, 15 | pattern[i] << 8);
    }
    save("patterns", 72, 8 * 7, 4);
}

// Depth 0: colours with bit 7 set combine by exclusive or. Stripes of
// indexes 1 to 6, then a box in 0x80 | 7 across them: each stripe's index
// exclusive-or 7. Depth 32: the same stripes, opaque, and a box of red at
// alpha 0x80 plotted across them, point by point.
void depthrules() {
    intr84(96, 48, 0);
    for (int i = 0; i < 6; ++i) box(i * 16, 0, 16, 48, i + 1);
    for (int y = 12; y < 36; ++y)
        for (int x = 8; x < 88; ++x) intr41(x, y, 0x80 | 7);
    save("exclusive-or", 96, 48, 3);
    static const int32_t stripes[] = {int32_t(0xFF000000), int32_t(0xFFFFFFFF), int32_t(0xFF0000FF),
                                      int32_t(0xFF00FF00), int32_t(0xFFFFFF00), int32_t(0xFF808080)};
    intr84(96, 48, 32);
    for (int i = 0; i < 6; ++i) box(i * 16, 0, 16, 48, stripes[i]);
    for (int y = 12; y < 36; ++y)
        for (int x = 8; x < 88; ++x) intr41(x, y, int32_t(0x80FF0000));
    save("blend", 96, 48, 3);
}

}  // namespace

extern "C" int32_t progrm(void) {
    if (dseg.argc != 2) {
        fprintf(stderr, "usage: pictures FOLDER\n");
        return 2;
    }
    folder = dseg.argv[1];
    dseg.traps = -1;
    font("font8", 1, 8);
    font("font14", 2, 14);
    font("font16", 0, 16);  // selector 0: the built-in 16-row font
    palette();
    pointer();
    patterns();
    depthrules();
    intr45(3);  // the start-up screen back, so the end waits for no key
    return failed ? 1 : 0;
}
