// Goal: device 6 draws, wraps, drops, scrolls and recolours exactly as the
// pixel-by-pixel definition does, at every depth, through the fast runs too.
// Method: a table of the edge cases on the simulated screen; then a model of
// the definition written here on the plot and read intrinsics alone, run
// against the runtime from the same screen and state over random text,
// windows and attributes, comparing every byte of the mapping.
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "fonts/fonts.h"
#include "graphics/graphics.h"
#include "rig.h"

namespace {

void screen(int32_t w, int32_t h, int32_t depth) {
    sim::framebuffer(1280, 720, 16);
    rt::setfbp();
    rig::Stdout quiet;
    intr84(w, h, depth);
}

void put(int32_t dev, const std::string &s) {
    for (char c : s) intr8(dev, static_cast<uint8_t>(c));
}

// The glyph rows of character c as drawn at cell pixel (x, y): a set bit
// where the pixel is not the background.
std::vector<uint8_t> cellbits(int32_t x, int32_t y, int32_t h, uint32_t bg) {
    std::vector<uint8_t> rows;
    for (int32_t r = 0; r < h; ++r) {
        uint8_t b = 0;
        for (int k = 0; k < 8; ++k)
            if (static_cast<uint32_t>(intr44(x + k, y + r)) != bg) b |= static_cast<uint8_t>(0x80 >> k);
        rows.push_back(b);
    }
    return rows;
}

std::vector<uint8_t> glyph(const uint8_t *font, int32_t h, uint8_t c) {
    return std::vector<uint8_t>(font + c * h, font + (c + 1) * h);
}

TEST(Fonts, LayoutAndTheReferencePixelOfEveryCell) {
    // Glyph 1 and "A" as code page 437 fonts have them.
    EXPECT_EQ(glyph(rt::font16, 16, 1),
              (std::vector<uint8_t>{0, 0, 0x7E, 0x81, 0xA5, 0x81, 0x81, 0xBD, 0x99, 0x81, 0x81, 0x7E, 0, 0, 0, 0}));
    EXPECT_EQ(glyph(rt::font14, 14, 'A'),
              (std::vector<uint8_t>{0, 0, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0, 0, 0}));
    EXPECT_EQ(glyph(rt::font8, 8, 0), std::vector<uint8_t>(8, 0));
}

// The glyphs that fill the reference pixel (column 7 of the row above the
// last) on purpose, per font: the inverted bullet and circle, the shades
// and the blocks. Every other glyph keeps it clear, so that recolouring its
// cell swaps its colours exactly.
struct fontcase {
    const uint8_t *font;
    int32_t h, screenh;  // the screen height that selects the font
    std::vector<int> filled;
};
const fontcase fontcases[] = {
    {rt::font16, 16, 480, {8, 10, 176, 177, 178, 219, 220, 222}},
    {rt::font14, 14, 350, {8, 10, 176, 177, 178, 219, 220, 222}},
    {rt::font8, 8, 200, {8, 10, 177, 178, 219, 220, 222}},
};

TEST(Fonts, OnlyTheFillingGlyphsSetTheReferencePixel) {
    for (const fontcase &f : fontcases) {
        std::vector<int> set;
        for (int c = 0; c < 256; ++c)
            if (f.font[c * f.h + f.h - 2] & 1) set.push_back(c);
        EXPECT_EQ(set, f.filled) << f.h << " rows";
    }
    // The changed glyphs as they are now (the 14-row underscore one row up,
    // the 8-row faces' corners rounded).
    EXPECT_EQ(glyph(rt::font14, 14, '_'), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0, 0}));
    EXPECT_EQ(glyph(rt::font8, 8, 1), (std::vector<uint8_t>{0x7E, 0x81, 0xA5, 0x81, 0xBD, 0x99, 0x42, 0x7E}));
    EXPECT_EQ(glyph(rt::font8, 8, 2), (std::vector<uint8_t>{0x7E, 0xFF, 0xDB, 0xFF, 0xC3, 0xE7, 0x7E, 0x7E}));
}

TEST(Fonts, EveryOtherGlyphRecoloursCleanly) {
    for (const fontcase &f : fontcases) {
        screen(320, f.screenh, 0);
        ASSERT_EQ(dseg.fontheight, f.h);
        intr14(6);
        intr69(0x07);
        for (int c = 0; c < 256; ++c) {
            if (std::find(f.filled.begin(), f.filled.end(), c) != f.filled.end()) continue;
            if (c == 13) continue;  // a carriage return on device 6, not drawn
            intr43(0, 0);
            intr8(6, static_cast<uint8_t>(c));
            intr72(0, 0, 0, 0, 0x1E);  // glyph 14 on 1
            std::vector<uint8_t> want = glyph(f.font, f.h, static_cast<uint8_t>(c));
            EXPECT_EQ(cellbits(0, 0, f.h, 1), want) << f.h << " rows, glyph " << c;
            if (!want.empty() && want[0] != 0) {
                int k = 0;
                while (!(want[0] & (0x80 >> k))) ++k;
                EXPECT_EQ(intr44(k, 0), 14) << f.h << " rows, glyph " << c;
            }
        }
    }
}

TEST(Text, WholeScreenWindowAndTheEndOfALine) {
    screen(1280, 720, 16);
    rig::run([]() -> int32_t { return 0; });  // each run makes the window whole
    EXPECT_EQ(dseg.windx1 + 1, 160);
    EXPECT_EQ(dseg.windy1 + 1, 45);
    intr14(6);
    put(6, std::string(160, 'x'));
    EXPECT_EQ(dseg.penx, 0);
    EXPECT_EQ(dseg.peny, 16);
    EXPECT_EQ(cellbits(159 * 8, 0, 16, 0), glyph(rt::font16, 16, 'x'));
}

TEST(Text, WindowModesAtTheRightEdge) {
    screen(320, 200, 8);
    intr14(6);
    intr70(0, 0, 3, 5, 1, 0);  // four columns, mode 1: back to column 0
    put(6, "abcdE");
    EXPECT_EQ(cellbits(0, 0, 8, 0), glyph(rt::font8, 8, 'E'));
    EXPECT_EQ(dseg.peny, 0);
    intr70(0, 2, 3, 5, 2, 0);  // mode 2: dropped until a carriage return
    put(6, "abcdXY\rZ");
    EXPECT_EQ(cellbits(0, 16, 8, 0), glyph(rt::font8, 8, 'Z'));
    EXPECT_EQ(cellbits(8, 16, 8, 0), glyph(rt::font8, 8, 'b'));
    intr70(0, 4, 3, 4, 2, 0);  // mode 2 below the window: dropped
    put(6, "\nQ");
    EXPECT_EQ(cellbits(0, 40, 8, 0), glyph(rt::font8, 8, ' '));
    EXPECT_EQ(dseg.peny, 40);  // the pen stays below the window
    intr70(0, 0, 39, 24, 5, 0);  // any other mode: runs on below
    intr43(0, 24 * 8);
    put(6, "\nR");
    EXPECT_EQ(dseg.peny, 25 * 8);
    EXPECT_EQ(dseg.penx, 8);
}

TEST(Text, ScrollMovesOnlyTheWindow) {
    screen(320, 200, 8);
    intr14(6);
    intr69(0x0102);  // 2 on 1
    put(6, "outside");
    intr70(2, 1, 9, 3, 0, 1);
    put(6, "one\r\ntwo\r\nsix\r\n");  // the third line feed scrolls
    EXPECT_EQ(cellbits(2 * 8, 8, 8, 1), glyph(rt::font8, 8, 't'));   // "two" moved up
    EXPECT_EQ(cellbits(2 * 8, 16, 8, 1), glyph(rt::font8, 8, 's'));  // "six" too
    EXPECT_EQ(cellbits(2 * 8, 24, 8, 1), glyph(rt::font8, 8, ' '));  // the freed row
    EXPECT_EQ(intr44(2 * 8, 24), 1);
    EXPECT_EQ(cellbits(0, 0, 8, 1), glyph(rt::font8, 8, 'o'));  // outside: unmoved
    EXPECT_EQ(dseg.penx, 16);
    EXPECT_EQ(dseg.peny, 24);
}

TEST(Text, FontByDeviceNumberAndByScreenHeight) {
    struct {
        int32_t w, h, dev;
        const uint8_t *font;
        int32_t rows;
    } cases[] = {
        {1280, 720, 0x106, rt::font8, 8},   {1280, 720, 0x206, rt::font14, 14},
        {1280, 720, 0x306, rt::font14, 14}, {1280, 720, 6, rt::font16, 16},
        {640, 350, 6, rt::font14, 14},      {320, 200, 6, rt::font8, 8},
    };
    for (auto c : cases) {
        screen(c.w, c.h, 8);
        put(c.dev, "g");
        EXPECT_EQ(cellbits(0, 0, c.rows, 0), glyph(c.font, c.rows, 'g')) << std::hex << c.dev;
        EXPECT_EQ(dseg.fontheight, c.rows);
    }
}

TEST(Text, ControlBytesAreGlyphs) {
    screen(640, 480, 8);
    rig::Stdout out;
    put(6, "\x07\x08\x09\x0c");
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(cellbits(8 * i, 0, 16, 0), glyph(rt::font16, 16, "\x07\x08\x09\x0c"[i])) << i;
    EXPECT_EQ(dseg.penx, 32);
    EXPECT_EQ(out.text(), "");  // no bell, no clear
}

TEST(Text, ColoursByDepth) {
    // Depth 0, equal colours: exclusive or, so twice gives the screen back.
    screen(320, 200, 0);
    for (int i = 0; i < 320 * 8; ++i) dseg.framebuf[i] = static_cast<uint8_t>(i % 7);
    std::vector<uint8_t> before(dseg.framebuf, dseg.framebuf + 320 * 8);
    intr69(0x11);
    put(6, "M\rM");
    EXPECT_EQ(std::vector<uint8_t>(dseg.framebuf, dseg.framebuf + 320 * 8), before);
    put(6, "\rM");
    EXPECT_EQ(intr44(1, 2), (before[2 * 320 + 1] ^ 1) & 0x7F);  // a glyph pixel of M
    // Depth 8: equal colours draw only the glyph; different ones the cell.
    screen(320, 200, 8);
    intr40();
    intr69(0x0505);
    put(6, "W");
    EXPECT_EQ(cellbits(0, 0, 8, 0), glyph(rt::font8, 8, 'W'));
    EXPECT_EQ(intr44(7, 7), 0);
    intr69(0x0105);
    put(6, "W");
    EXPECT_EQ(cellbits(8, 0, 8, 1), glyph(rt::font8, 8, 'W'));
    EXPECT_EQ(intr44(15, 7), 1);
    // Depth 32, the default: the glyph blends grey in, the background is
    // blended with weight 0, so a cleared screen gets only its alpha.
    screen(320, 200, 32);
    EXPECT_EQ(static_cast<uint32_t>(dseg.attrib), 0xFFAAAAAAu);
    intr41(10, 3, int32_t(0xFFFFFFFF));  // under the second cell: 0xFFFEFEFE
    intr43(0, 0);
    put(6, "\xdb ");                       // a full block, then a space
    EXPECT_EQ(static_cast<uint32_t>(intr44(0, 0)), 0xFFA9A9A9u);
    EXPECT_EQ(static_cast<uint32_t>(intr44(12, 3)), 0xFF000000u);
    EXPECT_EQ(static_cast<uint32_t>(intr44(10, 3)), 0xFFFDFDFDu);  // 254 lanes lose one more
}

TEST(Window, SetAndClear) {
    screen(640, 480, 8);
    intr69(0x0207);
    intr70(10, 5, 19, 9, 0, -1);
    for (int y = 78; y < 162; ++y)
        for (int x = 78; x < 162; ++x) {
            bool in = x >= 80 && x < 160 && y >= 80 && y < 160;
            ASSERT_EQ(intr44(x, y), in ? 2 : 0) << x << "," << y;
        }
    EXPECT_EQ(dseg.penx, 80);
    EXPECT_EQ(dseg.peny, 80);
    EXPECT_EQ(dseg.windmode, 0);
}

TEST(Window, RecolourThroughEachCellsReferencePixel) {
    screen(320, 200, 0);
    intr69(0x07);
    put(6, "A");
    intr43(5, 6);
    intr72(0, 0, 0, 0, 0x70);
    EXPECT_EQ(cellbits(0, 0, 8, 7), glyph(rt::font8, 8, 'A'));  // A in 0 on 7
    for (int i = 0; i < 8; ++i) {
        if (rt::font8['A' * 8 + 1] & (0x80 >> i)) {
            EXPECT_EQ(intr44(i, 1), 0);
        }
    }
    EXPECT_EQ(dseg.penx, 5);  // the pen comes back
    EXPECT_EQ(dseg.peny, 6);
    intr72(3, 3, 0, 0, 0x70);  // corners in any order: empty cells become 7
    EXPECT_EQ(intr44(3 * 8, 3 * 8), 7);
    EXPECT_EQ(intr44(4 * 8, 4 * 8), 0);
    EXPECT_EQ(cellbits(0, 0, 8, 7), glyph(rt::font8, 8, 'A'));  // the same again
}

// A font taller than any screen: recolouring its cells visits the screen's
// rows only (before, two cells of 2^31 - 1 rows took minutes: the test's
// time limit catches that), and the rows on the screen are recoloured.
TEST(Window, RecolouringCellsOfAVeryTallFontStaysOnTheScreen) {
    screen(320, 200, 0);
    static uint8_t tall[256];
    intr92(2147483647, tall);
    intr72(0, 0, 1, 0, 0x70);  // the reference pixel lies far below: read as 0
    EXPECT_EQ(intr44(0, 0), 7);
    EXPECT_EQ(intr44(15, 199), 7);
    EXPECT_EQ(intr44(16, 0), 0) << "the third cell is left alone";
}

TEST(Fonts, BuiltInAddressesAndAnInstalledFont) {
    EXPECT_EQ(intr91(0), rt::font16);
    EXPECT_EQ(intr91(-5), rt::font16);
    EXPECT_EQ(intr91(1), rt::font8);
    EXPECT_EQ(intr91(7), rt::font14);
    static uint8_t font12[256 * 12];
    for (int i = 0; i < 256 * 12; ++i) font12[i] = static_cast<uint8_t>(i * 37);
    screen(640, 480, 8);
    intr92(12, font12);
    EXPECT_EQ(intr91(0), rt::font16);  // the built-in one still
    put(6, "\x42\n\x43");
    EXPECT_EQ(cellbits(0, 0, 12, 0), glyph(font12, 12, 0x42));
    EXPECT_EQ(cellbits(0, 12, 12, 0), glyph(font12, 12, 0x43));
    // A font of height 0: the next whole window divides by zero.
    intr17(0);
    intr92(0, font12);
    rt::fullwind();
    EXPECT_EQ(intr22(), 1);
    // Each run makes it whole before the program starts: the error is
    // recorded for the report, but no run is there yet to end.
    intr17(-1);
    EXPECT_EQ(rig::run([]() -> int32_t { return 0; }), 0);
    EXPECT_EQ(dseg.errnum, 1);
}

TEST(Text, KeysReadThroughTheScreenAreEchoedOnIt) {
    screen(640, 480, 8);
    rig::Stdin in("a\x7f");
    intr13(6);  // waiting keys are dropped
    rig::Stdin typed("b\x7f", true);
    EXPECT_EQ(intr7(6), 'b');
    EXPECT_EQ(intr7(6), 8);
    EXPECT_EQ(dseg.lastch, 8);
    EXPECT_EQ(cellbits(0, 0, 16, 0), glyph(rt::font16, 16, 'b'));
    EXPECT_EQ(cellbits(8, 0, 16, 0), glyph(rt::font16, 16, 8));
}

// ---- the model ---------------------------------------------------------------
// The definition, step by step, on intrinsics 41 and 44 alone.

int32_t mul(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }
int32_t add(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }

void colours(uint32_t a, uint32_t &fg, uint32_t &bg) {
    int32_t d = dseg.scrdepth;
    if (d < 8) fg = a & 15, bg = (a >> 4) & 15;
    else if (d == 8) fg = a & 255, bg = a >> 8;
    else if (d == 16) fg = a & 0xFFFF, bg = a >> 16;
    else if (d < 24) fg = a, bg = a >> 16;
    else fg = a, bg = 0;
}

void modeldonl(int32_t h, uint32_t bg) {
    dseg.penx = mul(8, dseg.windx0);
    dseg.peny = add(dseg.peny, h);
    if (dseg.peny <= mul(h, dseg.windy1)) return;
    if (dseg.windmode == 1) {
        dseg.peny = mul(h, dseg.windy0);
        return;
    }
    if (dseg.windmode != 0) return;
    for (int32_t y = mul(h, dseg.windy0); y < mul(h, dseg.windy1); ++y)
        for (int32_t x = mul(8, dseg.windx0); x < mul(8, add(dseg.windx1, 1)); ++x)
            intr41a(x, y, intr44a(x, add(y, h)));
    for (int32_t y = mul(h, dseg.windy1); y < mul(h, dseg.windy1) + h; ++y)
        for (int32_t x = mul(8, dseg.windx0); x < mul(8, add(dseg.windx1, 1)); ++x) intr41a(x, y, bg);
    dseg.penx = mul(8, dseg.windx0);
    dseg.peny = mul(h, dseg.windy1);
}

void modelchout(int32_t ch) {
    int32_t s = (dseg.nowdev >> 8) & 255;
    if (s == 0) s = dseg.scrheight <= 200 ? 1 : dseg.scrheight <= 352 ? 2 : 0;
    const uint8_t *font = s == 0 ? dseg.pfont16 : s == 1 ? dseg.pfont8 : dseg.pfont14;
    int32_t h = s == 0 ? dseg.fontheight6 : s == 1 ? 8 : 14;
    dseg.fontheight = h;
    uint32_t fg, bg;
    colours(static_cast<uint32_t>(dseg.attrib), fg, bg);
    if (dseg.scrdepth < 8 && fg == bg) fg = bg = fg | 0x80;
    int c = ch & 255;
    if (c == 13) {
        dseg.penx = mul(8, dseg.windx0);
        return;
    }
    if (c == 10) return modeldonl(h, bg);
    if (dseg.penx > mul(8, dseg.windx1)) {
        if (dseg.windmode == 2) return;
        if (dseg.windmode == 1)
            dseg.penx = mul(8, dseg.windx0);
        else
            modeldonl(h, bg);
    }
    if (dseg.peny > mul(h, dseg.windy1) && dseg.windmode == 2) return;
    dseg.penx0 = dseg.penx;
    dseg.peny0 = dseg.peny;
    for (int32_t r = 0; r < h; ++r) {
        uint8_t g = font[c * h + r];
        for (int k = 0; k < 8; ++k) {
            bool on = g & (0x80 >> k);
            if (fg != bg)
                intr41a(dseg.penx0 + k, dseg.peny0 + r, static_cast<int32_t>(on ? fg : bg));
            else if (on)
                intr41a(dseg.penx0 + k, dseg.peny0 + r, static_cast<int32_t>(fg));
        }
    }
    dseg.penx = dseg.penx0 + 8;
    dseg.peny = dseg.peny0;
    if (dseg.penx > mul(8, dseg.windx1) && dseg.windmode == 0) modeldonl(h, bg);
}

void modelclear(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    uint32_t fg, bg;
    colours(static_cast<uint32_t>(dseg.attrib), fg, bg);
    int32_t h = dseg.fontheight;
    for (int32_t y = h * y0; y < h * (y1 + 1); ++y)
        for (int32_t x = 8 * x0; x < 8 * (x1 + 1); ++x) intr41a(x, y, static_cast<int32_t>(bg));
}

void modelrecolour(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t a) {
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    uint32_t fg, bg;
    colours(a, fg, bg);
    if (dseg.scrdepth >= 8 && dseg.scrdepth < 24) fg = a;
    if (dseg.scrdepth == 8) bg = a >> 8;
    int32_t h = dseg.fontheight;
    for (int32_t r = y0; r <= y1; ++r)
        for (int32_t c = x0; c <= x1; ++c) {
            int32_t ref = intr44a(8 * c + 7, h * (r + 1) - 2);
            for (int32_t y = h * r; y < h * (r + 1); ++y)
                for (int32_t x = 8 * c; x < 8 * c + 8; ++x)
                    intr41a(x, y, intr44a(x, y) == ref ? static_cast<int32_t>(bg) : static_cast<int32_t>(fg));
        }
}

// One random step of text work, done by the runtime or by the model.
struct step {
    int kind;  // 0 text, 1 window, 2 recolour, 3 attribute, 4 pen
    int32_t a, b, c, d, e, f;
    std::string s;
};

void apply(const step &t, bool model) {
    switch (t.kind) {
    case 0:
        for (char ch : t.s) {
            dseg.nowdev = t.a;
            if (model)
                modelchout(static_cast<uint8_t>(ch));
            else
                intr8(t.a, static_cast<uint8_t>(ch));
        }
        break;
    case 1:
        if (model) {
            dseg.windx0 = t.a, dseg.windy0 = t.b, dseg.windx1 = t.c, dseg.windy1 = t.d, dseg.windmode = t.e;
            if (t.f) modelclear(t.a, t.b, t.c, t.d);
            dseg.penx = 8 * t.a, dseg.peny = dseg.fontheight * t.b;
        } else {
            intr70(t.a, t.b, t.c, t.d, t.e, t.f);
        }
        break;
    case 2:
        if (model) {
            int32_t px = dseg.penx, py = dseg.peny;
            modelrecolour(t.a, t.b, t.c, t.d, static_cast<uint32_t>(t.e));
            dseg.penx = px, dseg.peny = py;
        } else {
            intr72(t.a, t.b, t.c, t.d, t.e);
        }
        break;
    case 3: dseg.attrib = t.a; break;
    case 4: dseg.penx = t.a, dseg.peny = t.b; break;
    }
}

std::vector<step> script(std::mt19937 &rnd, int32_t cols, int32_t rows) {
    auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rnd); };
    std::vector<step> steps;
    const std::string alphabet = "ab A\xdb\x01\x08#\r\n\n\n";
    for (int i = 0; i < 14; ++i) {
        step t{pick(0, 4), 0, 0, 0, 0, 0, 0, {}};
        if (t.kind == 0) {
            t.a = std::vector<int32_t>{6, 0x106, 0x206, 0x306}[pick(0, 3)];
            for (int n = pick(1, 120); n > 0; --n) t.s += alphabet[pick(0, alphabet.size() - 1)];
        } else if (t.kind == 1) {
            t.a = pick(-2, cols - 2), t.c = t.a + pick(0, 14);  // windows may stick out
            t.b = pick(-2, rows - 2), t.d = t.b + pick(0, 6);
            t.e = pick(0, 3), t.f = pick(0, 1);
        } else if (t.kind == 2) {
            t.a = pick(-1, cols), t.c = pick(-1, cols), t.b = pick(-1, rows), t.d = pick(-1, rows);
            t.e = static_cast<int32_t>(rnd());
        } else if (t.kind == 3) {
            t.a = pick(0, 2) == 0 ? 0x11 * pick(0, 15) : static_cast<int32_t>(rnd());
        } else {
            t.a = pick(-16, cols * 8 + 8), t.b = pick(-16, rows * 16);
        }
        steps.push_back(t);
    }
    return steps;
}

TEST(TextModel, FastRunsLeaveThePixelsOfTheDefinitionAtEveryDepth) {
    std::mt19937 rnd(20261221);
    for (int32_t depth : {0, 8, 16, 24, 32})
        for (int trial = 0; trial < 12; ++trial) {
            screen(160, trial % 3 == 0 ? 200 : 240, depth);
            int32_t cols = 20, rows = dseg.scrheight / 8;
            size_t bytes = dseg.framelen;
            for (size_t i = 0; i < bytes; ++i) dseg.framebuf[i] = static_cast<uint8_t>(rnd());
            std::vector<uint8_t> start(dseg.framebuf, dseg.framebuf + bytes);
            pirt_dseg state = dseg;
            std::vector<step> steps = script(rnd, cols, rows);
            for (const step &t : steps) apply(t, false);
            std::vector<uint8_t> fast(dseg.framebuf, dseg.framebuf + bytes);
            pirt_dseg after = dseg;
            memcpy(dseg.framebuf, start.data(), bytes);
            dseg = state;
            for (const step &t : steps) apply(t, true);
            ASSERT_EQ(fast, std::vector<uint8_t>(dseg.framebuf, dseg.framebuf + bytes))
                << "depth " << depth << " trial " << trial;
            EXPECT_EQ(after.penx, dseg.penx) << depth << " " << trial;
            EXPECT_EQ(after.peny, dseg.peny) << depth << " " << trial;
            EXPECT_EQ(after.fontheight, dseg.fontheight);
        }
}

}  // namespace

namespace {

// A window that reaches past the drawable area's bottom (below the second
// page): its scroll moves each row from the row a cell below it, and the
// rows whose sources lie off the area read back 0, as the definition's
// plots and reads one at a time do. Windows at the bottom of both pages,
// at every depth, half and all of the width.
TEST(TextModel, AWindowPastTheBottomScrollsTheRightRows) {
    std::mt19937 rnd(20270104);
    for (int32_t depth : {0, 8, 16, 24, 32})
        for (int32_t left : {0, 3}) {
            screen(160, 200, depth);  // 25 rows of cells a page, 50 drawable
            int32_t right = left == 0 ? 19 : 11;
            std::vector<step> steps = {
                {1, left, 44, right, 53, 0, 0, {}},  // cell rows 44 to 53: 352 to 431, the area ends at 400
                {4, 8 * left, 8 * 53, 0, 0, 0, 0, {}},
                {0, 6, 0, 0, 0, 0, 0, "ab\n\ncd\n"},
                {1, left, 23, right, 27, 0, 0, {}},  // and past the first page's bottom, within the area
                {4, 8 * left, 8 * 27, 0, 0, 0, 0, {}},
                {0, 6, 0, 0, 0, 0, 0, "x\n\n"},
            };
            size_t bytes = dseg.framelen;
            for (size_t i = 0; i < bytes; ++i) dseg.framebuf[i] = static_cast<uint8_t>(rnd());
            std::vector<uint8_t> start(dseg.framebuf, dseg.framebuf + bytes);
            pirt_dseg state = dseg;
            for (const step &t : steps) apply(t, false);
            std::vector<uint8_t> fast(dseg.framebuf, dseg.framebuf + bytes);
            memcpy(dseg.framebuf, start.data(), bytes);
            dseg = state;
            for (const step &t : steps) apply(t, true);
            ASSERT_EQ(fast, std::vector<uint8_t>(dseg.framebuf, dseg.framebuf + bytes)) << "depth " << depth << " left " << left;
        }
}

}  // namespace
