// Goal: where the display is reached through the kernel's mode setting (no
// /dev/fb0, or only the kernel's emulation over the display driver), every
// mode shows by page flips, frames are paced by the display where its
// events can be trusted and by the clock where not, and the console gets
// the display back on every way out. The pictures themselves are held to
// the other drivers' in emulate_test.cpp; here, the paths of the card.
// Method: the simulated card (sim::kms) set to each way real drivers
// differ; what its CRTC shows is read back as the screen.
#include <gtest/gtest.h>

#include <errno.h>
#include <linux/fb.h>
#include <string.h>
#include <time.h>

#include <algorithm>
#include <vector>

#include "graphics/graphics.h"
#include "graphics/screen/drm.h"
#include "rig.h"

namespace {

// A 640 x 480 display, alone or under the kernel's framebuffer emulation
// (whose console shows a grey screen until the program takes the display).
void display(bool overfb) {
    sim::clock(1700000000, 0, 1);  // no real time passes: no timer's presents between frames
    sim::framebuffer(640, 480, 32);
    if (overfb) {
        sim::driverkind(sim::driver::fixed, 2);
        uint8_t *console = sim::screenmemory(640 * 480 * 4);
        memset(console, 0x55, 640 * 480 * 4);
    }
    sim::kms(true, overfb);
}

std::vector<uint32_t> shown() {
    std::vector<uint32_t> px(size_t(sim::fb().xres) * sim::fb().yres);
    if (!sim::visible(px.data(), px.size())) px.clear();
    return px;
}

uint32_t shownat(uint32_t x, uint32_t y) {
    std::vector<uint32_t> px = shown();
    size_t i = size_t(y) * sim::fb().xres + x;
    return i < px.size() ? px[i] : 0xDEADBEEF;
}

// Mode 19 (320 x 200, shown twice as large, centred: at 0, 40 on 640 x 480)
// with a white pixel at (x, y).
void mode19(int32_t x = 10, int32_t y = 10) {
    rig::Stdout quiet;
    intr45(19);
    intr41(x, y, 15);
}

uint32_t at19(int32_t x, int32_t y) { return shownat(2 * x, 40 + 2 * y); }

// A whole run of the program, start-up to the end, its end's key typed.
void wholerun(int32_t (*program)()) {
    char name[] = "prog";
    char *argv[] = {name, nullptr};
    rig::Stdin in("k");
    rig::Stdout out;
    rt::pirtmain(1, argv, program);
}

// The display's card is found past render-only ones and past a card that
// cannot be opened, and an output whose state the driver cannot tell is
// taken where none is connected.
TEST(Kms, TheDisplayCardIsFoundPastCardsWithoutOne) {
    struct {
        int renderonly;
        uint32_t connection;
        bool firstrefused;  // the open of card0 refused (EACCES: not in the video group)
    } cases[] = {{0, 1, false}, {2, 1, false}, {0, 3, false}, {1, 1, true}};
    for (auto [renderonly, connection, firstrefused] : cases) {
        display(false);
        sim::kmscards(renderonly);
        sim::kmsconnection(connection);
        if (firstrefused) sim::refuse("open", EACCES, 1, 1);  // the first open is /dev/fb0's, the next card0's
        rt::setfbp();
        ASSERT_TRUE(sim::kmsstate().taken) << renderonly << " render-only cards first, output state " << connection;
        EXPECT_EQ(dseg.scrwidth0, 640);
        EXPECT_EQ(dseg.scrdepth0, 32);
        mode19();
        intr98();
        EXPECT_EQ(at19(10, 10), 0xFCFCFCu) << renderonly;
        EXPECT_EQ(sim::kmsstate().buffers, 2u);
        rt::resetstate();
        sim::reset();
    }
}

// Nothing is lost where the card cannot be had: the framebuffer's emulation
// shows the mode as before, and with neither, the program is told. Where
// another program (a desktop) holds the card, /dev/fb0 over it cannot be
// seen either: the mode is refused as with no display, and standard error
// says why, once, however many modes are set.
TEST(Kms, WhereNoCardCanBeHadTheFramebufferServesOrTheProgramIsTold) {
    struct {
        const char *name;
        bool overfb, othermaster;
        uint32_t connection;
        bool refused;
    } cases[] = {
        {"master held by another process", true, true, 1, true},
        {"master held, no framebuffer", false, true, 1, true},
        {"nothing connected", true, false, 2, false},
        {"nothing connected, no framebuffer", false, false, 2, true},
    };
    for (auto c : cases) {
        display(c.overfb);
        sim::kmsmaster(c.othermaster);
        sim::kmsconnection(c.connection);
        std::string said, told;
        {
            rig::Stdout err(2);
            rt::setfbp();
            for (int32_t mode : {19, 18}) {
                rig::Stdout out;
                intr45(mode);
                intr41(10, 10, 15);
                intr98();
                said += out.text();
            }
            told = err.text();
        }
        EXPECT_FALSE(sim::kmsstate().taken) << c.name;
        EXPECT_EQ(sim::kmsstate().buffers, 0u) << c.name << ": nothing left made";
        size_t refusals = 0;
        for (size_t at = 0; (at = said.find("Error setting variable information.", at)) != std::string::npos; ++at)
            ++refusals;
        EXPECT_EQ(refusals, c.refused ? 2u : 0u) << c.name << ": " << said;
        if (!c.refused) {
            EXPECT_EQ(shownat(10, 10), 0xFCFCFCu) << c.name << ": shown through the framebuffer";
        }
        if (c.othermaster) {
            EXPECT_EQ(told, "pirt: the display is in use by another program, a desktop: nothing this program draws "
                            "can be seen. Run it from a text console (Ctrl+Alt+F2), or stop the desktop.\n")
                << c.name;
        } else {  // the way to tell the kernel of a display its port cannot see, said once
            EXPECT_EQ(told, "pirt: the display card has no display connected; where one is, but its HDMI port reads "
                            "as disconnected, add video=HDMI-A-1:1920x1080@60D (its mode, D for connected) to the "
                            "kernel's command line (cmdline.txt)\n")
                << c.name;
        }
        EXPECT_EQ(dseg.framebuf != nullptr, true) << c.name << ": the program goes on drawing";
        rt::resetstate();
        sim::reset();
    }
}

// On /dev/fb0 over a card (the start-up screen, before the card is taken),
// frames are paced by the card's vertical blank where the framebuffer's
// wait is refused, as a 64-bit kernel refuses it to a 32-bit program
// (ENOTTY); by the clock where the card's is refused too.
TEST(Kms, TheFramebufferOverACardWaitsForTheCardsVerticalBlank) {
    struct {
        const char *name;
        sim::vsync card;
        size_t waits, sleeps;
    } cases[] = {
        {"the card waits", sim::vsync::waits, 5, 0},
        {"the card refuses too", sim::vsync::refuses, 0, 5},
    };
    for (auto c : cases) {
        display(true);
        sim::vsyncs(c.card);
        sim::refuserequest(FBIO_WAITFORVSYNC, ENOTTY, 1000);
        rt::setfbp();
        intr98();
        size_t sleeps = sim::made("clock_nanosleep");
        uint32_t vsyncs = sim::fb().vsyncs;
        for (int i = 0; i < 5; ++i) intr98();
        EXPECT_FALSE(sim::kmsstate().taken) << c.name << ": the console's screen, as at start-up";
        if (c.waits != 0) {
            EXPECT_EQ(sim::fb().vsyncs - vsyncs, c.waits) << c.name;
        }
        EXPECT_EQ(sim::made("clock_nanosleep") - sleeps, c.sleeps) << c.name;
        rt::resetstate();
        sim::reset();
    }
}

// Each frame is shown by one flip; frames are paced by the clock unless the
// display's events carry its vertical-blank counter; a flip is never asked
// while one is pending, and a driver whose events never come still shows
// every frame.
TEST(Kms, FlipsArePacedByTheDisplayOrByTheClock) {
    struct {
        const char *name;
        sim::flips kind;
        bool paced;  // the runtime's clock paces the later frames
    } cases[] = {
        {"events at once, as emulators send them", sim::flips::atonce, true},
        {"events at the display's vertical blank", sim::flips::late, false},
        {"events that never come", sim::flips::never, true},
    };
    for (auto c : cases) {
        display(false);
        sim::kmsflips(c.kind);
        sim::vsyncs(sim::vsync::refuses);  // no vertical-blank request, as on emulators
        rt::setfbp();
        mode19();
        for (int i = 0; i < 4; ++i) intr98();
        size_t sleeps = sim::made("clock_nanosleep");
        uint32_t flips = sim::kmsstate().flips;
        for (int i = 0; i < 6; ++i) {
            intr41(20 + i, 20, 15);
            intr98();
            ASSERT_EQ(at19(20 + i, 20), 0xFCFCFCu) << c.name << ": frame " << i << " shown";
        }
        EXPECT_EQ(sim::made("clock_nanosleep") - sleeps, c.paced ? 6u : 0u) << c.name;
        if (c.kind != sim::flips::never) {
            EXPECT_GE(sim::kmsstate().flips - flips, 6u) << c.name << ": a flip a frame at least (the timer's presents too)";
            EXPECT_EQ(sim::kmsstate().busy, 0u) << c.name << ": no flip while one is pending";
        }
        rt::resetstate();
        sim::reset();
    }
}

// A flip the driver refuses: for good only where it cannot flip (EINVAL,
// EOPNOTSUPP: every later frame by a mode set); short of memory for the
// moment (ENOSPC, ENOMEM), asked again at the next frame, and flips go on.
// A frame not shown never lands in the buffer on screen.
TEST(Kms, AFlipRefusedIsAskedAgainUnlessTheDriverCannotFlip) {
    struct {
        int err;
        bool flipsgoon;
    } cases[] = {{ENOSPC, true}, {ENOMEM, true}, {EINVAL, false}, {EOPNOTSUPP, false}};
    for (auto [err, flipsgoon] : cases) {
        display(false);
        rt::setfbp();
        mode19();
        intr98();
        sim::refuserequest(DRM_IOCTL_MODE_PAGE_FLIP, err, 1);
        intr41(20, 20, 15);
        intr98();
        uint32_t flips = sim::kmsstate().flips, setcrtcs = sim::kmsstate().setcrtcs;
        for (int i = 0; i < 3; ++i) {
            intr41(30 + i, 30, 15);
            intr98();
            ASSERT_EQ(at19(30 + i, 30), 0xFCFCFCu) << strerror(err) << ": frame " << i;
            EXPECT_EQ(at19(20, 20), 0xFCFCFCu) << strerror(err) << ": the frame refused, shown with the next";
        }
        if (flipsgoon) {
            EXPECT_GE(sim::kmsstate().flips - flips, 3u) << strerror(err);
            EXPECT_EQ(sim::kmsstate().setcrtcs, setcrtcs) << strerror(err);
        } else {
            EXPECT_EQ(sim::kmsstate().flips, flips) << strerror(err);
            EXPECT_GE(sim::kmsstate().setcrtcs - setcrtcs, 3u) << strerror(err);
        }
        rt::resetstate();
        sim::reset();
    }
}

// Another program takes the display from the runtime (EACCES): said once,
// nothing shown meanwhile, and the picture back at the first frame after it
// is given back.
TEST(Kms, ADisplayTakenAwayIsSaidOnceAndShownAgainWhenGivenBack) {
    display(false);
    rt::setfbp();
    mode19();
    intr98();
    std::string told;
    {
        rig::Stdout err(2);
        sim::kmssteal();
        for (int i = 0; i < 4; ++i) {
            intr41(40 + i, 40, 15);
            intr98();
        }
        told = err.text();
    }
    EXPECT_EQ(told, "pirt: another program took the display: nothing is shown until it is given back\n");
    EXPECT_EQ(at19(40, 40), 0u) << "nothing shown while it is another's";
    sim::kmsmaster(false);
    intr98();
    EXPECT_TRUE(sim::kmsstate().master);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(at19(40 + i, 40), 0xFCFCFCu) << i;
    EXPECT_EQ(at19(10, 10), 0xFCFCFCu);
}

// Blanked, the display keeps its signal and shows black (the CRTC stays on:
// a television switched off there loses the signal for seconds); frames
// drawn meanwhile, by flips and pages too, never reach it, and the unblank
// shows the latest. Blanked twice over, and again after the unblank, the
// same.
TEST(Kms, BlankingShowsBlackAndTheUnblankTheLatestPicture) {
    display(false);
    rt::setfbp();
    mode19();
    intr98();
    for (int round = 0; round < 2; ++round) {
        xintr105(-1);
        xintr105(-1);
        EXPECT_TRUE(sim::kmsstate().crtcon) << round;
        std::vector<uint32_t> px = shown();
        ASSERT_FALSE(px.empty());
        EXPECT_TRUE(std::all_of(px.begin(), px.end(), [](uint32_t p) { return p == 0; })) << round << ": black";
        for (int i = 0; i < 3; ++i) {
            intr41(30 + i, 30 + round, 15);
            intr98();  // drawn while blank: shown when it ends
            intr99(0);
            EXPECT_EQ(at19(30 + i, 30 + round), 0u) << round;
        }
        xintr105(0);
        EXPECT_EQ(at19(10, 10), 0xFCFCFCu) << round;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(at19(30 + i, 30 + round), 0xFCFCFCu) << round << " " << i;
        for (int i = 0; i < 2; ++i) {  // into each buffer, the one that was black too
            intr41(50 + i, 50 + round, 15);
            intr98();
            EXPECT_EQ(at19(50 + i, 50 + round), 0xFCFCFCu) << round << ": presents go on";
            EXPECT_EQ(at19(10, 10), 0xFCFCFCu) << round << " " << i << ": the whole picture";
        }
    }
}

// While the console shows another terminal the program keeps running and
// drawing, but nothing of it reaches the display; back on its own terminal
// the picture returns at the next frame.
TEST(Kms, AnotherTerminalIsNotDrawnOverAndTheReturnShowsThePicture) {
    display(true);
    rt::setfbp();
    mode19();
    intr98();
    sim::vtswitch(2);
    intr41(40, 40, 15);
    intr98();
    intr99(1);
    intr99(0);
    EXPECT_EQ(sim::kmsstate().whileaway, 0u);
    EXPECT_EQ(shownat(0, 0), 0x555555u) << "the other terminal's console";
    sim::vtswitch(1);
    intr98();
    EXPECT_EQ(at19(10, 10), 0xFCFCFCu);
    EXPECT_EQ(at19(40, 40), 0xFCFCFCu);
}

// The end of a run, a return to the text mode and a fatal signal's handler
// all give the console its display back: the CRTC as found (the console's
// picture, or off where there was none), the buffers freed, master dropped.
// (The end and mode 3 clear the console's screen, as every mode set does.)
TEST(Kms, TheConsoleGetsTheDisplayBackOnEveryWayOut) {
    struct {
        const char *name;
        bool overfb;
        uint32_t console;  // what the console's screen shows after
        void (*out)();
    } cases[] = {
        {"the end, over the emulation", true, 0, [] {
             wholerun([]() -> int32_t {
                 intr45(19);
                 intr41(10, 10, 15);
                 return 0;
             });
         }},
        {"the end, without a framebuffer", false, 0, [] {
             wholerun([]() -> int32_t {
                 intr45(19);
                 return 0;
             });
         }},
        {"mode 3", true, 0, [] {
             rt::setfbp();
             mode19();
             rig::Stdout quiet;
             intr45(3);
         }},
        {"a fatal signal's handler", true, 0x555555, [] {
             rt::setfbp();
             mode19();
             rt::rescuescreen();
         }},
        {"a fatal signal's handler, without a framebuffer", false, 0, [] {
             rt::setfbp();
             mode19();
             rt::rescuescreen();
         }},
    };
    for (auto c : cases) {
        display(c.overfb);
        c.out();
        const sim::kmsrecord &k = sim::kmsstate();
        EXPECT_TRUE(k.taken) << c.name << ": the display was the program's";
        EXPECT_FALSE(k.master) << c.name;
        EXPECT_EQ(k.restored, c.overfb) << c.name;
        EXPECT_EQ(k.crtcon, c.overfb) << c.name << ": off where it was found off";
        if (c.overfb) {
            EXPECT_EQ(sim::fb().xres, 640u) << c.name;
            EXPECT_EQ(shownat(100, 100), c.console) << c.name << ": the console's screen";
            EXPECT_EQ(sim::kmsstate().shownfb, 1u) << c.name << ": the console's framebuffer";
        }
        rt::resetstate();
        sim::reset();
    }
}

// After mode 3 the program draws on the emulation the console shows, as at
// start-up; another mode takes the display again.
TEST(Kms, ModeThreeDrawsOnTheConsolesScreenAndAnotherModeTakesTheDisplayAgain) {
    display(true);
    rt::setfbp();
    mode19();
    {
        rig::Stdout quiet;
        intr45(3);
    }
    intr41(5, 5, int32_t(0xFFFFFFFF));  // opaque white at 32 bits: 254 a channel
    EXPECT_EQ(shownat(5, 5), 0xFEFEFEu);
    EXPECT_EQ(sim::kmsstate().buffers, 0u);
    mode19(12, 12);
    intr98();
    EXPECT_EQ(sim::kmsstate().buffers, 2u);
    EXPECT_EQ(at19(12, 12), 0xFCFCFCu);
}

}  // namespace

namespace {

// After the fatal signals' handler gave the display back, nothing of that
// display is left for a later reset to free: a display of another size can
// be taken (a test's next run, or the process's own after a caught signal).
TEST(Kms, AfterTheHandlerADisplayOfAnotherSizeIsTaken) {
    display(false);
    rt::setfbp();
    mode19();
    rt::rescuescreen();
    rt::resetstate();
    sim::reset();
    sim::clock(1700000000, 0, 1);
    sim::framebuffer(800, 600, 32);
    sim::kms(true, false);
    rt::setfbp();
    mode19(12, 12);
    intr98();
    EXPECT_TRUE(sim::kmsstate().taken);
    EXPECT_EQ(shownat(80 + 2 * 12, 100 + 2 * 12), 0xFCFCFCu);  // 320 x 200 at 2, centred on 800 x 600
}

}  // namespace
