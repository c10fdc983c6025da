// Goal: start-up mapping, video modes, the palette, pages, the clear and the
// end-of-process restore, against the simulated /dev/fb0, which answers as
// the Linux framebuffer does. Method: start-up runs as main runs it; each
// mode set is checked in the runtime's geometry and in the screen itself.
#include <gtest/gtest.h>

#include <time.h>

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <fstream>

#include <stb_image.h>

#include "graphics/draw/depth.h"
#include "graphics/graphics.h"
#include "graphics/screen/emulate.h"
#include "graphics/screen/vsync.h"
#include "rig.h"
#include "settings.h"

namespace {

void startup(uint32_t w = 1280, uint32_t h = 720, uint32_t bits = 16, uint32_t line = 0) {
    sim::framebuffer(w, h, bits, line);
    rt::setfbp();
}

TEST(Framebuffer, StartUpTakesTheDriversGeometryAndMapsOnePage) {
    startup(800, 600, 32);
    EXPECT_EQ(dseg.scrwidth, 800);
    EXPECT_EQ(dseg.scrheight, 600);
    EXPECT_EQ(dseg.scrdepth, 32);
    EXPECT_EQ(dseg.scrwidth0, 800);
    EXPECT_EQ(dseg.scrheight0, 600);
    EXPECT_EQ(dseg.scrdepth0, 32);
    EXPECT_EQ(dseg.scrheight2, 600);
    EXPECT_EQ(dseg.bytesPerLine, 3200);
    EXPECT_NE(dseg.framebuf, nullptr);
    EXPECT_EQ(dseg.framelen, 800u * 600 * 4);
    EXPECT_EQ(dseg.palfbfd, -1);
    intr41(3, 2, int32_t(0xFF123456));  // straight into the driver's mapping, blended
    EXPECT_EQ(rt::loadword(sim::screenmemory(0) + 2 * 3200 + 3 * 4), 0xFF113355u);
}

// Rows the driver pads, pixels it packs in 3 bytes or stores blue first: the
// depths cannot draw into them directly, so the program draws into an
// emulated screen of the same geometry, shown on the real one as it is.
TEST(Framebuffer, StartUpScreensTheDepthsCannotAddressAreEmulated) {
    struct {
        uint32_t bits, line;
        bool bgr;
        int32_t colour, read;
        uint32_t shown;
    } cases[] = {
        {32, 3400, false, int32_t(0xFF123456), int32_t(0xFF113355), 0x113355},  // blended onto 0
        {24, 0, false, 0x123456, 0x123456, 0x123456},
        {32, 0, true, int32_t(0xFF123456), int32_t(0xFF113355), 0x113355},
        {16, 1700, false, 0x1234, 0x1234, 0x1045A5},  // widened as displays widen: top bits repeated
    };
    for (auto c : cases) {
        sim::framebuffer(800, 600, c.bits, c.line);
        sim::bgr(c.bgr);
        rt::setfbp();
        EXPECT_EQ(dseg.scrdepth, int32_t(c.bits));
        EXPECT_EQ(dseg.scrheight2, 600);
        EXPECT_EQ(dseg.bytesPerLine, int32_t(800 * rt::depthnow->fbbits / 8)) << c.bits;
        intr41(3, 2, c.colour);
        EXPECT_EQ(intr44(3, 2), c.read) << c.bits;
        intr98();
        std::vector<uint32_t> shown(800 * 600);
        ASSERT_TRUE(sim::visible(shown.data(), shown.size()));
        EXPECT_EQ(shown[2 * 800 + 3], c.shown) << c.bits << " " << c.line << " " << c.bgr;
        EXPECT_EQ(shown[2 * 800 + 4], 0u);
    }
}

TEST(Framebuffer, ALineLengthOfZeroMeansTwoBytesAPixel) {
    sim::framebuffer(640, 480, 32);
    sim::fbfixed(true, false);
    rt::setfbp();
    EXPECT_EQ(dseg.bytesPerLine, 1280);
}

TEST(Framebuffer, WithoutAScreenNothingIsMappedAndNothingDraws) {
    sim::noframebuffer();
    rt::setfbp();
    EXPECT_EQ(dseg.scrwidth, 0);
    EXPECT_EQ(dseg.framebuf, nullptr);
    intr40();
    intr41(0, 0, 5);
    intr42(100, 0, 5);
    intr42(100, 100, 5);
    EXPECT_EQ(intr44(0, 0), 0);
}

struct geometry {
    int32_t w, h, depth, font;
};

TEST(Modes, EveryNumberGivesItsGeometryAndFontHeight) {
    startup();
    // width x height x depth: the numbers that give it
    struct {
        geometry g;
        std::vector<int32_t> numbers;
    } table[] = {
        {{320, 200, 0, 8}, {0, 1, 4, 5, 13}},   {{1280, 720, 16, 16}, {2}},
        {{640, 200, 0, 8}, {6, 14}},            {{1280, 720, 0, 16}, {7}},
        {{640, 350, 0, 14}, {15, 16}},          {{640, 480, 0, 16}, {17, 18}},
        {{320, 200, 8, 8}, {19}},               {{800, 600, 0, 16}, {106, 258}},
        {{640, 400, 8, 16}, {256}},             {{640, 480, 8, 16}, {257, -1, 1000, 8, 12, 284}},
        {{800, 600, 8, 16}, {259}},             {{1024, 768, 0, 16}, {260}},
        {{1024, 768, 8, 16}, {261}},            {{1280, 1024, 0, 16}, {262}},
        {{1280, 1024, 8, 16}, {263}},           {{320, 200, 16, 8}, {269, 270}},
        {{320, 200, 24, 8}, {271}},             {{640, 480, 16, 16}, {272, 273}},
        {{640, 480, 24, 16}, {274}},            {{800, 600, 16, 16}, {275, 276}},
        {{800, 600, 24, 16}, {277}},            {{1024, 768, 16, 16}, {278, 279}},
        {{1024, 768, 24, 16}, {280}},           {{1280, 1024, 16, 16}, {281, 282}},
        {{1280, 1024, 24, 16}, {283}},          {{848, 480, 16, 16}, {548}},
        {{848, 480, 24, 16}, {549}},
    };
    for (auto &row : table)
        for (int32_t n : row.numbers) {
            intr45(n);
            EXPECT_EQ(dseg.scrwidth, row.g.w) << n;
            EXPECT_EQ(dseg.scrheight, row.g.h) << n;
            EXPECT_EQ(dseg.scrdepth, row.g.depth) << n;
            EXPECT_EQ(dseg.fontheight, row.g.font) << n;
            EXPECT_EQ(dseg.scrheight2, 2 * row.g.h) << n;
            const sim::screen &s = sim::fb();
            EXPECT_EQ(s.xres, uint32_t(row.g.w));
            EXPECT_EQ(s.yvres, 2u * row.g.h);
            EXPECT_EQ(s.bits, row.g.depth > 16 ? 32u : row.g.depth == 16 ? 16u : 8u) << n;
        }
}

TEST(Modes, NineteenIsSmallPaletteModeWithCursorHidden) {
    startup();
    rig::Stdout out;
    dseg.attrib = 99;
    intr45(19);
    EXPECT_EQ(dseg.windx1 + 1, 40);
    EXPECT_EQ(dseg.windy1 + 1, 25);
    EXPECT_EQ(dseg.attrib, 7);
    EXPECT_EQ(sim::fb().red[5], 42 * 1024);
    EXPECT_EQ(out.text(), "\033[2J\033[1;1H\033[?25l");
    EXPECT_EQ(dseg.penx, 0);
}

TEST(Modes, ThreeIsTheStartUpGeometryWithTwoPagesAndTheCursor) {
    startup(1366, 768, 32);
    intr45(19);
    rig::Stdout out;
    intr45(3);
    EXPECT_EQ(dseg.scrwidth, 1366);
    EXPECT_EQ(dseg.scrheight, 768);
    EXPECT_EQ(dseg.scrdepth, 32);
    EXPECT_EQ(sim::fb().yvres, 2u * 768);
    EXPECT_EQ(out.text(), "\033[2J\033[1;1H\033[?25l\033[?25h");
    EXPECT_EQ(dseg.attrib, int32_t(0xFFAAAAAA));  // the text default above 16 bits
    std::string shown;
    {
        rig::Stdout again;
        intr45(2);
        shown = again.text();
    }
    EXPECT_EQ(dseg.scrwidth, 1280);
    EXPECT_EQ(shown.substr(shown.size() - 6), "\033[?25h");
}

TEST(Modes, GeometryRoundsDepthAndChoosesTheFont) {
    startup();
    struct {
        int32_t depth, got, bits;
    } depths[] = {{4, 0, 8}, {20, 16, 16}, {40, 32, 32}, {63, 32, 32}, {24, 24, 32}, {8, 8, 8}, {-1, 32, 32}};
    for (auto d : depths) {
        intr84(640, 480, d.depth);
        EXPECT_EQ(dseg.scrdepth, d.got) << d.depth;
        EXPECT_EQ(sim::fb().bits, uint32_t(d.bits)) << d.depth;
        EXPECT_EQ(dseg.attrib, d.got <= 16 ? 7 : int32_t(0xFFAAAAAA)) << d.depth;
    }
    struct {
        int32_t height, font;
    } fonts[] = {{201, 14}, {352, 14}, {353, 16}, {200, 8}, {0, 8}, {-5, 8}};
    for (auto f : fonts) {
        intr84(640, f.height, 16);
        EXPECT_EQ(dseg.fontheight, f.font) << f.height;
        EXPECT_EQ(dseg.fontheight6, f.font) << f.height;
    }
}

// The driver's refusals are said only for a mode that cannot be shown at
// all; one the driver refuses but the emulated screen shows, or one shown
// without the fixed information, is set as asked and says nothing.
TEST(Modes, RefusalsAreReportedOnlyWhenNothingShowsAndDrawingStaysSafe) {
    startup();
    auto said = [](int32_t w, int32_t h, int32_t depth) {
        rig::Stdout out;
        intr84(w, h, depth);
        std::string text = out.text();
        const std::string hide = "\033[?25l";  // every mode set hides the console's cursor
        for (size_t at; (at = text.find(hide)) != std::string::npos;) text.erase(at, hide.size());
        return text;
    };
    EXPECT_EQ(said(123, 45, 16), "") << "not a geometry the driver offers: emulated";
    sim::fbfixed(false, true);
    EXPECT_EQ(said(640, 480, 8), "") << "shown without the fixed information";
    sim::fbfixed(false, false);
    EXPECT_EQ(said(100000, 100000, 32), "Error setting variable information.\nFailed to mmap.\n");
    EXPECT_EQ(dseg.framebuf, nullptr);
    intr41(5, 5, -1);
    intr42(9000, 5, -1);
    intr81(0, 0, 8, 1, reinterpret_cast<const uint8_t *>("0123456789abcdef0123456789abcdef"));
    EXPECT_EQ(intr44(5, 5), 0);
    sim::noframebuffer();
    EXPECT_EQ(said(640, 480, 16), "Error setting variable information.\nError reading fixed information.\n")
        << "no screen at all: the program draws into memory nobody sees";
}

// The old firmware's driver sets any size at every depth, so a mode there
// is drawn straight into it, and the packed 24-bit screen it started with
// comes back at the end.
TEST(Modes, TheFirmwaresDriverTakesEverySize) {
    sim::framebuffer(1280, 720, 24);
    rt::setfbp();
    struct {
        int32_t w, h, depth;
        uint32_t bits;
    } cases[] = {{320, 240, 16, 16}, {400, 300, 8, 8}, {1000, 555, 32, 32}, {1280, 720, 24, 32}};
    for (auto c : cases) {
        rig::Stdout quiet;
        intr84(c.w, c.h, c.depth);
        EXPECT_FALSE(rt::emulating()) << c.w << "x" << c.h;
        EXPECT_EQ(sim::fb().xres, uint32_t(c.w));
        EXPECT_EQ(sim::fb().yres, uint32_t(c.h));
        EXPECT_EQ(sim::fb().bits, c.bits);
    }
    rt::endscreen();
    char name[] = "prog";
    char *argv[] = {name, nullptr};
    rig::Stdin in("k");
    rig::Stdout out;
    rt::pirtmain(1, argv, []() -> int32_t {
        intr84(320, 240, 16);
        return 0;
    });
    EXPECT_EQ(sim::fb().xres, 1280u);
    EXPECT_EQ(sim::fb().bits, 24u);
}

// Ten vertical-blank waits take ten frames of a 60 Hz display on every kind
// of driver: one that waits is left to (the runtime sleeps no more), one
// that refuses the request or answers at once is paced by the runtime's own
// clock, to absolute deadlines that the emulated screen's timer does not cut
// short (mode 19 emulated on the modern kind, presenting 60 times a second).
TEST(Frames, TenWaitsTakeTenFramesOnEveryDriver) {
    struct {
        const char *name;
        sim::vsync kind;
        bool emulated;
        bool paced;  // by the runtime's own sleeps
    } cases[] = {{"waits", sim::vsync::waits, false, false},
                 {"refuses", sim::vsync::refuses, false, true},
                 {"instant", sim::vsync::instant, false, true},
                 {"instant, emulated", sim::vsync::instant, true, true}};
    for (auto c : cases) {
        sim::framebuffer(640, 480, 32);
        if (c.emulated) sim::driverkind(sim::driver::fixed, 2);
        sim::vsyncs(c.kind);
        rt::setfbp();
        rt::resetframes();
        {
            rig::Stdout quiet;
            if (c.emulated)
                intr45(19);
            else
                intr84(640, 480, 32);
        }
        ASSERT_EQ(rt::emulating(), c.emulated) << c.name;
        intr98();  // the first, to a tick: the ten from there
        size_t sleeps = sim::made("clock_nanosleep");
        timespec a, b;
        clock_gettime(CLOCK_MONOTONIC, &a);
        for (int i = 0; i < 10; ++i) intr98();
        clock_gettime(CLOCK_MONOTONIC, &b);
        double ms = (b.tv_sec - a.tv_sec) * 1e3 + (b.tv_nsec - a.tv_nsec) * 1e-6;
        EXPECT_GE(ms, 140) << c.name << ": not paced";
        EXPECT_LE(ms, 2000) << c.name;
        EXPECT_EQ(sim::made("clock_nanosleep") - sleeps >= 10, c.paced) << c.name;
        EXPECT_EQ(sim::fb().vsyncs >= 11, true) << c.name << ": the driver is still asked";
    }
}

// A 640 x 480 x 32 mode on a driver whose vertical-blank wait is of `kind`,
// its pacing as at start-up.
void pacedscreen(sim::vsync kind) {
    sim::framebuffer(640, 480, 32);
    sim::vsyncs(kind);
    rt::setfbp();
    rt::resetframes();
    rig::Stdout quiet;
    intr84(640, 480, 32);
}

// Paced frames keep absolute deadlines on the monotonic clock: a program
// that spends part of each frame drawing still gets one frame a tick, each
// wait ending at the next multiple of the frame time (a deadline of "now
// plus a frame" would drift by the drawing's time every frame).
TEST(Frames, PacingKeepsAbsoluteDeadlinesWhileTheProgramDraws) {
    constexpr int64_t second = 1000000000, frame = second / 60;
    pacedscreen(sim::vsync::instant);
    intr98();
    int64_t last = 0;
    for (int i = 0; i < 5; ++i) {
        timespec drawing = {0, 2000000};  // 2 ms of drawing, well inside a frame
        nanosleep(&drawing, nullptr);
        intr98();
        const sim::sleepasked &s = sim::lastsleep();
        ASSERT_EQ(s.clock, CLOCK_MONOTONIC);
        ASSERT_EQ(s.flags, TIMER_ABSTIME) << "a deadline, not a length";
        int64_t until = int64_t{s.until.tv_sec} * second + s.until.tv_nsec;
        EXPECT_EQ(until % frame, 0) << "frame " << i << ": on a tick";
        if (last != 0) {
            EXPECT_EQ(until - last, frame) << "frame " << i << ": the next tick";
        }
        last = until;
    }
}

// A driver is trusted to pace only once two of its waits took time: one
// slow wait (it may have begun just before a blank) followed by instant
// answers still leaves the runtime pacing every frame.
TEST(Frames, OneSlowWaitDoesNotMakeADriverTrusted) {
    struct {
        int slow;  // waits that really wait, before the instant ones
        bool paced;
    } cases[] = {{0, true}, {1, true}, {2, false}};
    for (auto c : cases) {
        pacedscreen(sim::vsync::waits);
        for (int i = 0; i < c.slow; ++i) intr98();
        sim::vsyncs(sim::vsync::instant);
        size_t sleeps = sim::made("clock_nanosleep");
        for (int i = 0; i < 4; ++i) intr98();
        EXPECT_EQ(sim::made("clock_nanosleep") - sleeps, c.paced ? 4u : 0u) << c.slow << " slow waits";
    }
}

// The process's mappings.
size_t mappings() {
    std::ifstream maps("/proc/self/maps");
    size_t n = 0;
    for (std::string line; std::getline(maps, line);) ++n;
    return n;
}

TEST(Modes, EachModeSetGivesBackTheScreenItReplaces) {
    startup();
    intr84(320, 200, 8);
    size_t fds = rig::descriptors(), maps = mappings();
    for (int i = 0; i < 2000; ++i) intr84(i % 2 ? 320 : 640, 200, 8);
    EXPECT_EQ(rig::descriptors(), fds);
    EXPECT_EQ(mappings(), maps);
    intr41(1, 1, 15);  // the mapping is the screen's, not a stale one
    std::vector<uint32_t> shown(320 * 200);
    ASSERT_TRUE(sim::visible(shown.data(), shown.size()));
    EXPECT_EQ(shown[320 + 1], 0xFCFCFCu);
}

TEST(Modes, ARefusedMappingIsReportedAndNothingDraws) {
    startup();
    sim::refuse("mmap", ENOMEM);
    std::string said;
    {
        rig::Stdout out;
        intr84(640, 480, 8);
        said = out.text();
    }
    EXPECT_NE(said.find("Failed to mmap.\n"), std::string::npos);
    EXPECT_EQ(dseg.framebuf, nullptr);
    EXPECT_EQ(sim::made("munmap"), 1u);  // the start-up mapping was given back
    intr41(5, 5, 7);
    EXPECT_EQ(intr44(5, 5), 0);
    intr84(640, 480, 8);  // the next mode set maps again
    intr41(5, 5, 7);
    EXPECT_EQ(intr44(5, 5), 7);
}

TEST(Palette, DefaultEntriesAfterAPaletteModeSet) {
    startup();
    EXPECT_EQ(intr80(5), 0);  // all zero before
    intr45(19);
    // Every entry, against the VGA BIOS's own table.
    std::ifstream fixture(PIRT_SOURCE_DIR "/tests/fixtures/palette/vga-default.txt");
    int entries = 0;
    for (std::string line; std::getline(fixture, line);) {
        if (line.empty() || line[0] == '#') continue;
        int index = 0;
        unsigned colour = 0;
        ASSERT_EQ(sscanf(line.c_str(), "%d %x", &index, &colour), 2) << line;
        EXPECT_EQ(intr80(index), int32_t(colour)) << index;
        ++entries;
    }
    EXPECT_EQ(entries, 256);
    EXPECT_EQ(intr80(256 + 5), 0xA800A8);  // the low byte of the index
    const sim::screen &s = sim::fb();
    for (int i = 0; i < 256; ++i) {
        uint32_t c = static_cast<uint32_t>(intr80(i));
        EXPECT_EQ(s.red[i], (c >> 16) << 8) << i;
        EXPECT_EQ(s.green[i], ((c >> 8) & 255) << 8) << i;
        EXPECT_EQ(s.blue[i], (c & 255) << 8) << i;
        EXPECT_EQ(s.red[i] & 0x3FF, 0) << i;  // a 6-bit level times 1024
    }
}

TEST(Palette, OneRegisterAtATime) {
    startup();
    intr90(1, 255, 128, 0);  // before any mode set: only the copy
    EXPECT_EQ(intr80(1), 0xFF8000);
    EXPECT_EQ(sim::fb().cmapwrites, 0u);
    intr45(19);
    uint32_t before = sim::fb().cmapwrites;
    intr90(1, 255, 128, 0);
    const sim::screen &s = sim::fb();
    EXPECT_EQ(s.cmapwrites, before + 1);
    EXPECT_EQ(s.red[1], 0xFF00);
    EXPECT_EQ(s.green[1], 0x8000);
    EXPECT_EQ(s.blue[1], 0x0000);
    EXPECT_EQ(intr80(1), 0xFF8000);
    intr90(300, 0x1AB, 2, 3);
    EXPECT_EQ(dseg.regstruc.start, 44u);
    EXPECT_EQ(s.red[44], 0xAB00);
    EXPECT_EQ(intr80(44), 0xAB0203);
}

TEST(Pages, ShowPanBlankAndWait) {
    startup();
    intr45(257);
    intr99(3);
    EXPECT_EQ(sim::fb().yoffset, 480u);
    EXPECT_EQ(dseg.yoff, 480u);
    intr99(0);
    EXPECT_EQ(sim::fb().yoffset, 0u);
    intr98();
    intr98();
    EXPECT_EQ(sim::fb().vsyncs, 2u);
    xintr105(-1);
    EXPECT_TRUE(sim::fb().blanked);
    xintr105(0);
    EXPECT_FALSE(sim::fb().blanked);
    uint32_t pan[8];
    memcpy(pan, &dseg.xres, sizeof pan);
    const uint32_t want[8] = {640, 480, 640, 480, 0, 0, 8, 0};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(pan[i], want[i]) << i;
}

TEST(Geometry, BlockWordsInOrder) {
    startup(1024, 768, 16);
    dseg.penx = 11;
    dseg.peny = 22;
    const uint32_t *w = reinterpret_cast<const uint32_t *>(intr97());
    EXPECT_EQ(w[0], 1024u);
    EXPECT_EQ(w[1], 768u);
    EXPECT_EQ(w[2], 16u);
    EXPECT_EQ(w[3], reinterpret_cast<uintptr_t>(dseg.framebuf));
    EXPECT_EQ(w[4], 11u);
    EXPECT_EQ(w[5], 22u);
    EXPECT_EQ(w[6], 1024u);
    EXPECT_EQ(w[9], 768u);
    EXPECT_EQ(w[10], 2048u);
    EXPECT_EQ(w[11], 5u);  // form1
}

TEST(Clear, ZeroesEveryVisibleRowOfPageZeroOnly) {
    sim::framebuffer(1366, 768, 32);
    sim::fbfixed(true, false);  // a line length of 0: taken as 2 bytes a pixel
    rt::setfbp();
    sim::fbfixed(false, false);
    ASSERT_EQ(dseg.bytesPerLine, 2732);
    uint8_t *fb = dseg.framebuf;
    memset(fb, 0xEE, dseg.framelen);
    dseg.penx = dseg.peny = 9;
    intr40();
    EXPECT_EQ(dseg.penx, 0);
    EXPECT_EQ(dseg.peny, 0);
    // Rows of 5464 bytes, 2732 apart: what is left is the end of the last.
    for (size_t i = 0; i < size_t{2732} * 767 + 5464; ++i) ASSERT_EQ(fb[i], 0) << i;
    for (size_t i = size_t{2732} * 767 + 5464; i < dseg.framelen; ++i) ASSERT_EQ(fb[i], 0xEE) << i;
    // Two pages after a mode set: page 1 keeps its contents, on a driver that
    // pads its rows too (whose pages the runtime emulates).
    sim::framebuffer(1366, 768, 16, 2752);
    rt::setfbp();
    intr45(3);
    ASSERT_EQ(dseg.bytesPerLine, 2732);
    ASSERT_EQ(dseg.framelen, 2u * 2732 * 768);
    memset(dseg.framebuf, 0xEE, dseg.framelen);
    intr40();
    for (size_t i = 0; i < size_t{2732} * 768; ++i) ASSERT_EQ(dseg.framebuf[i], 0) << i;
    for (size_t i = size_t{2732} * 768; i < dseg.framelen; ++i) ASSERT_EQ(dseg.framebuf[i], 0xEE) << i;
}

int32_t changesmode() {
    intr45(19);
    intr41(1, 1, 4);
    rt::resultcell() = 6;
    return 6;
}

TEST(EndOfProcess, WaitsForAKeyThenGivesTheTextScreenBack) {
    sim::framebuffer(1280, 720, 16);
    char name[] = "prog";
    char *argv[] = {name, nullptr};
    rig::Stdin in("kx");
    rig::Stdout out;
    EXPECT_EQ(rt::pirtmain(1, argv, changesmode), 6);
    EXPECT_EQ(sim::fb().xres, 1280u);
    EXPECT_EQ(sim::fb().yvres, 720u);  // one page again
    int waiting = 0;
    ioctl(0, FIONREAD, &waiting);
    EXPECT_EQ(waiting, 1);  // one key was read: the wait
}

TEST(EndOfProcess, HoldsNoDescriptorOfItsOwnAfterwards) {
    sim::framebuffer(1280, 720, 16);
    char name[] = "prog";
    char *argv[] = {name, nullptr};
    rig::Stdin in("kx");
    rig::Stdout out;
    rt::pirtmain(1, argv, changesmode);
    size_t fds = rig::descriptors();
    rt::pirtmain(1, argv, changesmode);  // start-up reopens what the last one kept
    EXPECT_EQ(rig::descriptors(), fds);
}

// The simulated screen's picture is what the program left: at the end of a
// program that never changed the geometry, before the text screen comes back
// for one that did; the program's own page in its mode, the same on every
// kind of display (drawn into, presented on /dev/fb0's mode, or on the card).
int32_t drawsonly() {
    intr41(2, 3, 0xF800);
    return 0;
}

TEST(EndOfProcess, TheSimulatedScreenShotIsWhatTheProgramLeft) {
    char name[] = "prog";
    char *argv[] = {name, nullptr};
    std::string png = rig::tempfile("");
    setenv("PIRT_SIM_SCREENSHOT", png.c_str(), 1);
    settings::reread();  // as at a process's start
    struct {
        int32_t (*program)();
        int w, h;
        uint32_t at21;  // the pixel at (1, 1)
        uint32_t at32;  // and at (2, 3)
    } cases[] = {
        {drawsonly, 1280, 720, 0x000000, 0xFF0000},
        {changesmode, 320, 200, 0xA80000, 0x000000},  // mode 19, colour 4
    };
    struct {
        const char *name;
        void (*make)();
    } kinds[] = {
        {"legacy", [] {}},
        {"single", [] { sim::driverkind(sim::driver::single); }},
        {"fixed", [] { sim::driverkind(sim::driver::fixed, 2); }},
        {"kms:fbdev", [] { sim::kms(true, true); }},
    };
    for (auto k : kinds)
    for (auto c : cases) {
        SCOPED_TRACE(k.name);
        unlink(png.c_str());
        sim::framebuffer(1280, 720, 16);
        memset(sim::screenmemory(1280 * 720 * 2), 0, 1280 * 720 * 2);  // what the console left
        k.make();
        {
            rig::Stdin in("k");
            rig::Stdout out;
            rt::pirtmain(1, argv, c.program);
        }
        int w = 0, h = 0, n = 0;
        uint8_t *px = stbi_load(png.c_str(), &w, &h, &n, 3);
        ASSERT_NE(px, nullptr);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        auto rgb = [&](int x, int y) {
            const uint8_t *p = px + 3 * (y * w + x);
            return uint32_t{p[0]} << 16 | p[1] << 8 | p[2];
        };
        EXPECT_EQ(rgb(1, 1), c.at21);
        EXPECT_EQ(rgb(2, 3), c.at32);
        stbi_image_free(px);
        rt::resetstate();
        sim::reset();
    }
    unsetenv("PIRT_SIM_SCREENSHOT");
    settings::reread();
}

TEST(EndOfProcess, ADyingProcessGivesTheScreenBackAsFound) {
    for (bool fixed : {false, true}) {
        sim::framebuffer(800, 600, 32);
        if (fixed) sim::driverkind(sim::driver::fixed, 2);
        rt::setfbp();
        {
            rig::Stdout quiet;
            intr45(19);
        }
        intr99(1);
        xintr105(-1);
        rt::rescuescreen();  // what a signal's handler does, system calls only
        const sim::screen &s = sim::fb();
        EXPECT_EQ(s.xres, 800u) << fixed;
        EXPECT_EQ(s.yres, 600u);
        EXPECT_EQ(s.bits, 32u);
        EXPECT_EQ(s.yvres, fixed ? 1200u : 600u);  // one page (the fixed kind keeps its own)
        EXPECT_EQ(s.yoffset, 0u);
        EXPECT_FALSE(s.blanked);
    }
}

TEST(EndOfProcess, NoWaitWhileACapturedCtrlCIsPending) {
    sim::framebuffer(1280, 720, 16);
    char name[] = "prog";
    char *argv[] = {name, nullptr};
    rig::Stdin in("kx");
    rig::Stdout out;
    dseg.ctcflag = -1;
    EXPECT_EQ(rt::pirtmain(1, argv, changesmode), 6);
    EXPECT_EQ(sim::fb().xres, 1280u);
    int waiting = 0;
    ioctl(0, FIONREAD, &waiting);
    EXPECT_EQ(waiting, 2);
}

}  // namespace
