// Goal: on drivers that cannot change mode (the kernel's emulation over a
// modern display driver), keep one page, or store pixels their own way, every
// mode still works: the program sees and draws its geometry exactly as on a
// driver that applied it, and the real screen shows that picture converted,
// scaled by the largest whole factor and centred on black.
// Method: the same scene (lines, fills, text, an image copy) is drawn on the
// legacy kind, which applies the mode, and on the other kinds; the legacy
// page, put through a conversion written here from the pixel formats, must
// equal the real screen of the other kind byte for byte.
#include <gtest/gtest.h>

#include <errno.h>
#include <linux/fb.h>

#include <string.h>

#include <vector>

#include "graphics/graphics.h"
#include "graphics/screen/modes.h"
#include "rig.h"

namespace {

// The display's own card (kms): the program's pages flipped into its
// buffers, with the kernel's framebuffer emulation beside it or without one.
enum class card { none, alone, overfb };

struct realkind {
    const char *name;
    sim::driver kind;
    uint32_t pages, w, h, bits;
    bool bgr;
    card kms;
};

// The program's picture: page `page` as its bytes, and the palette.
struct picture {
    int32_t w, h, depth;
    std::vector<uint8_t> page[2];
    uint32_t palette[256];
};

void scene(int32_t depth, int32_t w, int32_t h, int variant) {
    uint32_t bg = depth <= 8 ? 1 : depth == 16 ? 0x001F : 0x000080;
    uint32_t fg = depth <= 8 ? 14 : depth == 16 ? 0xFFE0 : 0xFFFF00;
    uint32_t box = depth <= 8 ? 40 + variant : depth == 16 ? 0xF800 : 0xFF0000;
    if (depth == 32) bg |= 0xFF000000, fg |= 0xFF000000, box |= 0xFF000000;
    for (int32_t y = 0; y < h; y += 1 + h / 60) {
        intr43(0, y);
        intr42(w - 1, y, static_cast<int32_t>(bg));
    }
    for (int32_t y = h / 8; y < h / 3; ++y) {
        intr43(w / 8 + variant * 5, y);
        intr42(w / 2, y, static_cast<int32_t>(box));
    }
    intr43(0, 0);
    intr42(w - 1, h - 1, static_cast<int32_t>(fg));
    intr43(w - 1, 0);
    intr42(0, h - 1, static_cast<int32_t>(fg));
    intr43(0, h / 2);
    for (const char *s = variant ? "page one" : "Hello, pixels 0123"; *s != 0; ++s) intr8(6, static_cast<uint8_t>(*s));
    int b = depth < 16 ? 1 : depth == 16 ? 2 : 4;
    std::vector<uint8_t> img(32 * 16 * b);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) {
            uint32_t v = b == 1 ? 32 + (x + y) % 200 : b == 2 ? (x << 11 | y << 6 | 0x1F) : (0xFF000000 | x << 19 | y << 12 | 0x80);
            memcpy(&img[(y * 32 + x) * b], &v, b);
        }
    if (w >= 64 && h >= 40) intr81(w - 64, h - 32, 32, 16, img.data());
}

// The geometry by mode number (0) or by intrinsic 84.
void setmode(int32_t number, int32_t w, int32_t h, int32_t depth) {
    rig::Stdout quiet;
    if (number >= 0)
        intr45(number);
    else
        intr84(w, h, depth);
}

picture draw(int32_t number, int32_t w, int32_t h, int32_t depth) {
    setmode(number, w, h, depth);
    picture p{dseg.scrwidth, dseg.scrheight, dseg.scrdepth, {}, {}};
    size_t bytes = size_t(p.w) * p.h * (p.depth <= 8 ? 1 : p.depth == 16 ? 2 : 4);
    // Page 1 holds whatever was there: the program writes it whole, directly.
    for (size_t i = 0; i < bytes; ++i) dseg.framebuf[bytes + i] = static_cast<uint8_t>(i * 7 / 5);
    scene(p.depth, p.w, p.h, 0);
    intr14(6);
    intr43(0, 0);
    intr70(0, 0, 1000, 1000, 3, 0);  // the second page: text runs on below the first
    dseg.penx = 0, dseg.peny = p.h;
    for (const char *s = "second page"; *s != 0; ++s) intr8(6, static_cast<uint8_t>(*s));
    p.page[0].assign(dseg.framebuf, dseg.framebuf + bytes);
    p.page[1].assign(dseg.framebuf + bytes, dseg.framebuf + 2 * bytes);
    for (int i = 0; i < 256; ++i) p.palette[i] = static_cast<uint32_t>(intr80(i));
    return p;
}

// ---- the conversion, written from the formats -----------------------------------

uint32_t torgb(const picture &p, const uint8_t *px) {
    if (p.depth <= 8) return p.palette[*px];
    if (p.depth == 16) {
        uint16_t v;
        memcpy(&v, px, 2);
        uint32_t r = v >> 11, g = (v >> 5) & 63, b = v & 31;
        return ((r << 3) | (r >> 2)) << 16 | ((g << 2) | (g >> 4)) << 8 | ((b << 3) | (b >> 2));
    }
    uint32_t v;
    memcpy(&v, px, 4);
    return v & 0xFFFFFF;
}

// The real screen's bytes of one pixel.
void toreal(const realkind &k, const picture &p, const uint8_t *px, uint8_t *out) {
    if (k.bits == 16 && p.depth == 16) {  // a 16-bit pixel on a 16-bit screen: as it is
        memcpy(out, px, 2);
        return;
    }
    uint32_t rgb = torgb(p, px), r = rgb >> 16, g = (rgb >> 8) & 255, b = rgb & 255, v;
    if (k.bits == 16)
        v = (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
    else
        v = k.bgr ? b << 16 | g << 8 | r : r << 16 | g << 8 | b;
    if (k.bits == 32 && !k.bgr && p.depth > 16) memcpy(&v, px, 4);  // words as they are, alpha too
    memcpy(out, &v, k.bits / 8);
}

// What the real screen must show for the page: the picture scaled by the
// largest whole factor that fits (or every n-th pixel, for a larger one) and
// centred, black around it.
std::vector<uint8_t> expected(const realkind &k, const picture &p, int page) {
    uint32_t pb = p.depth <= 8 ? 1 : p.depth == 16 ? 2 : 4, rb = k.bits / 8;
    uint32_t scale = 1, shrink = 1;
    if (uint32_t(p.w) <= k.w && uint32_t(p.h) <= k.h)
        scale = std::min(k.w / p.w, k.h / p.h);
    else
        while (p.w / shrink > k.w || p.h / shrink > k.h) ++shrink;
    uint32_t ow = p.w / shrink * scale, oh = p.h / shrink * scale, left = (k.w - ow) / 2, top = (k.h - oh) / 2;
    std::vector<uint8_t> out(size_t(k.w) * k.h * rb, 0);
    for (uint32_t y = 0; y < oh; ++y)
        for (uint32_t x = 0; x < ow; ++x) {
            uint32_t sx = x / scale * shrink, sy = y / scale * shrink;
            toreal(k, p, &p.page[page][(size_t(sy) * p.w + sx) * pb], &out[(size_t(y + top) * k.w + x + left) * rb]);
        }
    return out;
}

std::vector<uint8_t> realscreen(const realkind &k);

// Where the real screen first differs from what it must show, and the page
// it shows: for the message of a failure.
std::string firstdifference(const realkind &k, const picture &p, int page) {
    std::vector<uint8_t> got = realscreen(k), want = expected(k, p, page);
    size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
    size_t pixel = i / (k.bits / 8);
    return "; first difference at pixel (" + std::to_string(pixel % k.w) + ", " + std::to_string(pixel / k.w) +
           "), shown offset " + std::to_string(sim::fb().yoffset);
}

std::vector<uint8_t> realscreen(const realkind &k) {
    size_t page = size_t(k.w) * k.h * (k.bits / 8);
    const uint8_t *mem = sim::screenmemory(page * k.pages);
    return std::vector<uint8_t>(mem + size_t(sim::fb().yoffset) * k.w * (k.bits / 8),
                                mem + size_t(sim::fb().yoffset) * k.w * (k.bits / 8) + page);
}

void startreal(const realkind &k) {
    sim::framebuffer(k.w, k.h, k.bits);
    sim::driverkind(k.kind, k.pages);
    sim::bgr(k.bgr);
    if (k.kms != card::none) sim::kms(true, k.kms == card::overfb);
    rt::setfbp();
}

constexpr realkind kinds[] = {
    {"fixed 640x480x32", sim::driver::fixed, 1, 640, 480, 32, false, card::none},
    {"fixed 800x600x32 bgr, two pages", sim::driver::fixed, 2, 800, 600, 32, true, card::none},
    {"fixed 640x480x16", sim::driver::fixed, 1, 640, 480, 16, false, card::none},
    {"fixed 640x400x24 packed", sim::driver::fixed, 1, 640, 400, 24, false, card::none},
    {"single page 1024x768x32", sim::driver::single, 1, 1024, 768, 32, false, card::none},
    {"kms 640x480 without a framebuffer", sim::driver::legacy, 1, 640, 480, 32, false, card::alone},
    {"kms 800x600 over the emulation", sim::driver::fixed, 1, 800, 600, 32, false, card::overfb},
};

struct geometry {
    int32_t number, w, h, depth;
};

std::vector<geometry> geometries() {
    std::vector<geometry> g;
    for (const rt::videomode &m : rt::svtbl) {
        bool seen = false;
        for (const geometry &o : g) seen = seen || (o.w == m.width && o.h == m.height && o.depth == m.depth);
        if (!seen && m.number != 3) g.push_back({m.number, m.width, m.height, m.depth});
    }
    g.push_back({-1, 500, 300, 16});
    g.push_back({-1, 96, 64, 8});
    g.push_back({-1, 1600, 1200, 32});  // larger than every real screen here: shrunk
    return g;
}

class Emulated : public testing::TestWithParam<realkind> {};

TEST_P(Emulated, EveryModeShowsThePictureOfADriverThatAppliedIt) {
    const realkind &k = GetParam();
    for (const geometry &g : geometries()) {
        sim::framebuffer(1280, 720, 16);  // the legacy kind applies the mode
        rt::setfbp();
        picture want = draw(g.number, g.w, g.h, g.depth);
        rt::resetstate();
        sim::reset();
        startreal(k);
        size_t realbytes = size_t(k.w) * k.h * (k.bits / 8) * k.pages;
        uint8_t *mem = sim::screenmemory(realbytes + 4096);
        memset(mem + realbytes, 0xEE, 4096);  // guard bytes past the real screen
        picture got = draw(g.number, g.w, g.h, g.depth);
        SCOPED_TRACE(std::string(k.name) + ", mode " + std::to_string(g.number) + " " + std::to_string(g.w) + "x" +
                     std::to_string(g.h) + "x" + std::to_string(g.depth));
        // The program sees its own geometry and draws the same bytes.
        const int32_t *block = reinterpret_cast<const int32_t *>(intr97());
        EXPECT_EQ(block[0], want.w);
        EXPECT_EQ(block[1], want.h);
        EXPECT_EQ(block[2], want.depth);
        EXPECT_EQ(block[9], 2 * want.h);
        EXPECT_EQ(block[10], want.w * (want.depth <= 8 ? 1 : want.depth == 16 ? 2 : 4));
        ASSERT_EQ(got.page[0], want.page[0]);
        ASSERT_EQ(got.page[1], want.page[1]);
        intr98();
        ASSERT_TRUE(realscreen(k) == expected(k, want, 0)) << "page 0 as presented" << firstdifference(k, want, 0);
        intr99(1);
        ASSERT_TRUE(realscreen(k) == expected(k, want, 1)) << "page 1 shown";
        intr99(0);
        ASSERT_TRUE(realscreen(k) == expected(k, want, 0)) << "page 0 shown again" << firstdifference(k, want, 0);
        if (want.depth == 8) {  // a palette change reaches the picture
            intr90(1, 10, 200, 30);
            want.palette[1] = 10 << 16 | 200 << 8 | 30;
            ASSERT_TRUE(realscreen(k) == expected(k, want, 0)) << "palette";
        }
        mem = sim::screenmemory(realbytes + 4096);  // mapped again: the earlier mapping is gone
        for (size_t i = realbytes; i < realbytes + 4096; ++i) ASSERT_EQ(mem[i], 0xEE) << "past the real screen";
        rt::resetstate();
        sim::reset();
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, Emulated, testing::ValuesIn(kinds), [](const auto &info) {
    std::string n;
    for (const char *c = info.param.name; *c != 0; ++c) n += isalnum(*c) ? *c : '_';
    return n;
});

TEST(Emulated, AModeTheDriverAppliesIsDrawnStraightIntoIt) {
    sim::framebuffer(640, 480, 32);
    sim::driverkind(sim::driver::fixed, 2);
    rt::setfbp();
    setmode(-1, 640, 480, 24);  // the fixed mode itself, with its two pages
    EXPECT_EQ(sim::fb().bits, 32u);
    intr41(5, 5, 0x00FF00);
    EXPECT_EQ(rt::loadword(sim::screenmemory(0) + (5 * 640 + 5) * 4), 0xFF00FF00u);  // no copy in between
}

// Each present compares a row with its copy as last presented and keeps the
// new one: a change at the row's end, and its undoing, each show.
TEST(Emulated, AChangeAnywhereInARowAndItsUndoingShow) {
    sim::framebuffer(1280, 480, 32);
    sim::driverkind(sim::driver::fixed, 1);
    rt::setfbp();
    setmode(-1, 1280, 480, 16);  // emulated at scale 1: rows of 2560 bytes
    auto shown = [](int32_t x) { return rt::loadword(sim::screenmemory(0) + (7 * 1280 + x) * 4) & 0xFFFFFF; };
    for (int32_t x : {0, 700, 1279}) {
        intr41(x, 7, 0xF800);
        intr98();
        EXPECT_EQ(shown(x), 0xFF0000u) << x;
        intr41(x, 7, 0);
        intr98();
        EXPECT_EQ(shown(x), 0u) << x << " undone";
    }
    intr41(3, 7, 0x001F);  // two changes far apart in one row
    intr41(1200, 7, 0x07E0);
    intr98();
    EXPECT_EQ(shown(3), 0x0000FFu);
    EXPECT_EQ(shown(1200), 0x00FF00u);
}

TEST(Emulated, AfterAnEmulatedModePageZeroIsShown) {
    sim::framebuffer(640, 480, 32);
    sim::driverkind(sim::driver::fixed, 2);
    rt::setfbp();
    setmode(19, 0, 0, 0);  // emulated: its present fills the page not shown and pans to it
    ASSERT_EQ(sim::fb().yoffset, 480u);
    setmode(-1, 640, 480, 24);  // the driver's own mode: drawn straight into page 0
    EXPECT_EQ(sim::fb().yoffset, 0u);
}

TEST(Emulated, ASizeTheModernDriverOnlyReportsIsEmulated) {
    sim::framebuffer(640, 480, 32);
    sim::driverkind(sim::driver::fixed, 2);
    sim::windowed(true);
    rt::setfbp();
    // Answered with success and reported back, rows and all, but not shown:
    // only the driver's name tells.
    setmode(-1, 640, 400, 24);
    EXPECT_EQ(sim::fb().yres, 480u);  // the display keeps its mode
    intr41(0, 0, 0xFFFFFF);
    intr98();
    const uint8_t *page = sim::screenmemory(0) + sim::fb().yoffset * 640 * 4;
    // Drawn on an emulated screen, presented at the centre.
    EXPECT_EQ(rt::loadword(page + (40 * 640 + 0) * 4) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(rt::loadword(page), 0u);  // black around it
}

// A driver that takes a mode the program draws only emulated (32 bits with
// blue first), and then refuses the found mode back: the presents follow
// the mode it is really in, so the picture shows in its true colours.
TEST(Emulated, AFoundModeTheDriverWillNotTakeBackIsReadFromIt) {
    sim::framebuffer(1280, 720, 16);
    sim::bgr(true);
    rt::setfbp();
    sim::refuserequest(FBIOPUT_VSCREENINFO, EINVAL, 1, 1);  // the mode set's goes through, the put-back not
    setmode(-1, 640, 480, 24);
    ASSERT_EQ(sim::fb().xres, 640u);
    ASSERT_EQ(sim::fb().bits, 32u);
    for (int32_t y = 0; y < 480; y += 97) {
        intr43(0, y);
        intr42(639, y, 0xFF8000);
    }
    intr98();
    std::vector<uint32_t> shown(640 * 480);
    ASSERT_TRUE(sim::visible(shown.data(), shown.size()));
    for (int32_t y = 0; y < 480; y += 97) {
        EXPECT_EQ(shown[size_t(y) * 640 + 10], 0xFF8000u) << y;
        EXPECT_EQ(shown[size_t(y) * 640 + 639], 0xFF8000u) << y;
    }
    EXPECT_EQ(shown[1 * 640 + 10], 0u);
}

// Where the picture lands, from numbers worked out by hand: the largest
// whole scale that fits, or the smallest shrink, centred.
TEST(Emulated, ThePictureIsPlacedScaledAndCentred) {
    struct {
        uint32_t realw, realh;
        int32_t w, h;
        uint32_t left, top, outw, outh;
    } cases[] = {
        {1280, 720, 320, 200, 160, 60, 960, 600},    // scale 3
        {1920, 1080, 640, 480, 320, 60, 1280, 960},  // scale 2
        {640, 480, 800, 600, 120, 90, 400, 300},     // every second pixel
        {1280, 720, 1024, 768, 384, 168, 512, 384},  // every second pixel
        {640, 480, 640, 400, 0, 40, 640, 400},       // scale 1, black above and below
    };
    for (auto c : cases) {
        sim::framebuffer(c.realw, c.realh, 32);
        sim::driverkind(sim::driver::fixed, 2);
        rt::setfbp();
        setmode(-1, c.w, c.h, 16);
        for (int32_t y = 0; y < c.h; ++y) {
            intr43(0, y);
            intr42(c.w - 1, y, 0xFFFF);
        }
        intr98();
        std::vector<uint32_t> shown(size_t(c.realw) * c.realh);
        ASSERT_TRUE(sim::visible(shown.data(), shown.size()));
        uint32_t x0 = c.realw, y0 = c.realh, x1 = 0, y1 = 0;
        for (uint32_t y = 0; y < c.realh; ++y)
            for (uint32_t x = 0; x < c.realw; ++x)
                if (shown[size_t(y) * c.realw + x] != 0) {
                    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x + 1), y1 = std::max(y1, y + 1);
                    ASSERT_EQ(shown[size_t(y) * c.realw + x], 0xFFFFFFu);
                }
        EXPECT_EQ(x0, c.left) << c.w << "x" << c.h << " on " << c.realw << "x" << c.realh;
        EXPECT_EQ(y0, c.top) << c.w << "x" << c.h;
        EXPECT_EQ(x1 - x0, c.outw) << c.w << "x" << c.h;
        EXPECT_EQ(y1 - y0, c.outh) << c.w << "x" << c.h;
    }
}

// A driver that takes pans and moves nothing: its display is single-page
// from the first pan on, every present lands in the page it shows, and the
// program's page 1 is seen there.
TEST(Emulated, ADriverThatIgnoresPansShowsEveryPresentAndPageOne) {
    sim::framebuffer(640, 480, 32);
    sim::driverkind(sim::driver::fixed, 2);
    sim::ignorepans(true);
    rt::setfbp();
    setmode(19, 0, 0, 0);
    intr43(0, 10);
    intr42(319, 10, 15);
    intr98();
    std::vector<uint32_t> shown(640 * 480);
    ASSERT_TRUE(sim::visible(shown.data(), shown.size()));
    EXPECT_EQ(sim::fb().yoffset, 0u);
    EXPECT_NE(shown[(40 + 10 * 2) * 640 + 100], 0u) << "the line, in the page shown";
    // From now on no present goes to the page the display never shows.
    uint8_t *hidden = sim::screenmemory(size_t(640) * 480 * 4 * 2) + size_t(640) * 480 * 4;
    memset(hidden, 0, size_t(640) * 480 * 4);
    for (int i = 0; i < 3; ++i) intr98();
    for (int32_t y = 200; y < 400; ++y) {
        intr43(0, y);
        intr42(319, y, 4);
    }
    intr99(1);
    ASSERT_TRUE(sim::visible(shown.data(), shown.size()));
    EXPECT_EQ(shown[(40 + 50 * 2) * 640 + 100], static_cast<uint32_t>(intr80(4))) << "page 1 shown";
    hidden = sim::screenmemory(size_t(640) * 480 * 4 * 2) + size_t(640) * 480 * 4;
    size_t written = 0;
    for (size_t i = 0; i < size_t(640) * 480 * 4; ++i) written += hidden[i] != 0;
    EXPECT_EQ(written, 0u) << "bytes presented into the page never shown";
}

TEST(Emulated, TheEndGivesTheRealScreenBackAsFound) {
    sim::framebuffer(640, 480, 32);
    sim::driverkind(sim::driver::fixed, 2);
    char name[] = "prog";
    char *argv[] = {name, nullptr};
    rig::Stdin in("k");
    rig::Stdout out;
    rt::pirtmain(1, argv, []() -> int32_t {
        intr45(19);
        intr43(0, 100);
        intr42(319, 100, 15);
        intr99(1);  // a page the driver pans to while it is presented
        return 0;
    });
    EXPECT_EQ(sim::fb().xres, 640u);
    EXPECT_EQ(sim::fb().bits, 32u);
    EXPECT_EQ(sim::fb().yoffset, 0u);
    const uint8_t *mem = sim::screenmemory(0);
    for (size_t i = 0; i < size_t(640) * 480 * 4 * 2; ++i) ASSERT_EQ(mem[i], 0) << i;  // no stale picture
}

}  // namespace

// Sleeps for ms of real time, through the emulated screen's ticks.
static void sleepfor(long ms) {
    timespec end;
    clock_gettime(CLOCK_MONOTONIC, &end);
    end.tv_sec += ms / 1000;
    end.tv_nsec += ms % 1000 * 1000000;
    if (end.tv_nsec >= 1000000000) end.tv_sec += 1, end.tv_nsec -= 1000000000;
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &end, nullptr) == EINTR) {
    }
}

// An idle picture costs little because it is looked at rarely: after two
// seconds unchanged, at most four looks a second (each a tick that arms the
// timer again); a pixel written straight into the page, with no frame marked,
// still shows within a quarter of a second.
TEST(Emulated, AnIdlePictureIsLookedAtRarelyYetAWriteShowsSoon) {
    sim::framebuffer(640, 480, 32);
    sim::driverkind(sim::driver::fixed, 1);
    rt::setfbp();
    setmode(-1, 320, 240, 16);  // emulated, scale 2
    ASSERT_NE(dseg.framebuf, nullptr);
    sleepfor(2500);
    size_t before = sim::made("setitimer");
    sleepfor(1000);
    size_t looks = sim::made("setitimer") - before;
    EXPECT_GE(looks, 2u);
    EXPECT_LE(looks, 5u);
    const uint16_t white = 0xFFFF;
    memcpy(dseg.framebuf + (10 * 320 + 10) * 2, &white, 2);
    std::vector<uint32_t> shown(640 * 480);
    int waited = 0;  // ms; a loaded machine may deliver a tick late
    for (; waited < 1000; waited += 25) {
        sleepfor(25);
        ASSERT_TRUE(sim::visible(shown.data(), shown.size()));
        if (shown[20 * 640 + 20] == 0xFFFFFFu) break;
    }
    EXPECT_EQ(shown[20 * 640 + 20], 0xFFFFFFu);
    EXPECT_LE(waited, 500);
    rt::endscreen();
}
