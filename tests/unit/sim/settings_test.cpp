// Goal: every setting of the simulated platform takes the values the README
// gives it, into the typed value the platform reads, and refuses every
// other (the process then stops with a message, tests/process/ shows).
// Method: each setting's text through the one parser the environment's
// goes through, a table of values taken and refused, and the typed record
// read back for those taken.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <linux/fb.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>

#include <string>

#include "platform/platform.h"
#include "rig.h"
#include "seamcalls.h"
#include "settings.h"

namespace {

// Both parser tests write into this one record and nothing here clears it between calls, so a
// field keeps what an earlier parse left in it. Each check therefore reads only fields of the
// setting parsed just before it.
settings::record r;  // 64 KiB of redirects: not on the stack

struct verdict {
    bool taken;
    std::string takes;
};

// A null text stands for a variable that is not set. The parser's answer about accepted values
// starts as null and becomes an empty string if it stays so, because building a std::string from a
// null pointer is undefined; the table test then reports the empty string as a failure.
verdict parse(const char *name, const char *text) {
    const char *takes = nullptr;
    bool taken = settings::parse(name, text, r, &takes);
    return {taken, takes != nullptr ? takes : ""};
}

// Several rows sit on either side of a limit: 16384x8192x8 is taken while the same size at 16 bits
// is refused, 16385 columns are refused even with 2 rows, and virtual:5869583999 is taken while
// one more is refused. The twenty-digit numbers do not fit in 64 bits, so they must be refused
// rather than wrapped into range.
TEST(Settings, EachTakesItsValuesAndRefusesTheRest) {
    // These strings need names because the table keeps only their c_str() pointers, which would
    // dangle by the time the loop runs if they came from temporaries. Eight redirects are taken
    // and a ninth is refused, as is a target path of 4096 characters.
    std::string eight = "a=1:b=2:c=3:d=4:e=5:f=6:g=7:h=8", nine = eight + ":i=9", longpath = "a=" + std::string(4096, 'p');
    struct {
        const char *name, *text;
        bool taken;
    } cases[] = {
        {"PIRT_SIM_DRIVER", nullptr, true},      {"PIRT_SIM_DRIVER", "", true},
        {"PIRT_SIM_DRIVER", "legacy", true},     {"PIRT_SIM_DRIVER", "single", true},
        {"PIRT_SIM_DRIVER", "fixed", true},      {"PIRT_SIM_DRIVER", "fixed:1", true},
        {"PIRT_SIM_DRIVER", "fixed:8", true},    {"PIRT_SIM_DRIVER", "fixed:0", false},
        {"PIRT_SIM_DRIVER", "fixed:9", false},   {"PIRT_SIM_DRIVER", "fixed:", false},
        {"PIRT_SIM_DRIVER", "fixed:2x", false},  {"PIRT_SIM_DRIVER", "kms", true},
        {"PIRT_SIM_DRIVER", "kms:fbdev", true},  {"PIRT_SIM_DRIVER", "kms:fb", false},
        {"PIRT_SIM_DRIVER", "single:2", false},  {"PIRT_SIM_DRIVER", "bogus", false},
        {"PIRT_SIM_DRIVER", "Legacy", false},
        {"PIRT_SIM_FB", "640x480x16", true},         {"PIRT_SIM_FB", "1x1x8", true},
        {"PIRT_SIM_FB", "640x480x32bgr", true},      {"PIRT_SIM_FB", "640x480x24bgr", true},
        {"PIRT_SIM_FB", "640x480x16bgr", false},     {"PIRT_SIM_FB", "640x480x12", false},
        {"PIRT_SIM_FB", "640x480x40", false},        {"PIRT_SIM_FB", "0x480x16", false},
        {"PIRT_SIM_FB", "640x480", false},           {"PIRT_SIM_FB", "640x480x16x", false},
        {"PIRT_SIM_FB", "-640x480x16", false},       {"PIRT_SIM_FB", "16384x8192x8", true},
        {"PIRT_SIM_FB", "16384x8192x16", false},     {"PIRT_SIM_FB", "16385x2x8", false},
        {"PIRT_SIM_FB", "100000x100000x32", false},  {"PIRT_SIM_FB", "99999999999999999999x1x8", false},
        {"PIRT_SIM_VSYNC", "instant", true},     {"PIRT_SIM_VSYNC", "waits", true},
        {"PIRT_SIM_VSYNC", "refuses", true},     {"PIRT_SIM_VSYNC", "sometimes", false},
        {"PIRT_SIM_PANS", "ignored", true},      {"PIRT_SIM_PANS", "moved", false},
        {"PIRT_SIM_CLOCK", "fast", true},        {"PIRT_SIM_CLOCK", "virtual", true},
        {"PIRT_SIM_CLOCK", "virtual:0", true},   {"PIRT_SIM_CLOCK", "virtual:5869583999", true},
        {"PIRT_SIM_CLOCK", "virtual:5869584000", false}, {"PIRT_SIM_CLOCK", "virtual:-1", false},
        {"PIRT_SIM_CLOCK", "virtual:", false},   {"PIRT_SIM_CLOCK", "virtual:12x", false},
        {"PIRT_SIM_CLOCK", "virtual:99999999999999999999", false},
        {"PIRT_SIM_CLOCK", "virtualx", false},   {"PIRT_SIM_CLOCK", "slow", false},
        {"PIRT_SIM_REFUSE", "write:0:5", true},  {"PIRT_SIM_REFUSE", "clock_nanosleep:12:4", true},
        {"PIRT_SIM_REFUSE", "nosuch:0:5", false}, {"PIRT_SIM_REFUSE", "write:0", false},
        {"PIRT_SIM_REFUSE", "write:x:5", false}, {"PIRT_SIM_REFUSE", "write:0:0", false},
        {"PIRT_SIM_REFUSE", "write:-1:5", false}, {"PIRT_SIM_REFUSE", "write:0:4096", false},
        {"PIRT_SIM_REFUSE", ":0:5", false},
        {"PIRT_SIM_REDIRECT", "/proc/cpuinfo=pi3b.txt", true}, {"PIRT_SIM_REDIRECT", eight.c_str(), true},
        {"PIRT_SIM_REDIRECT", "a=b:", true},     {"PIRT_SIM_REDIRECT", nine.c_str(), false},
        {"PIRT_SIM_REDIRECT", "a", false},       {"PIRT_SIM_REDIRECT", "=b", false},
        {"PIRT_SIM_REDIRECT", "a=", false},      {"PIRT_SIM_REDIRECT", longpath.c_str(), false},
        {"PIRT_SIM_SCREENSHOT", "any name.png", true}, {"PIRT_SIM_PRINTER", "/tmp/x", true},
        {"PIRT_SIM_NOTHING", "x", false},
    };
    for (const auto &c : cases) {
        verdict v = parse(c.name, c.text);
        // A null text is replaced by a word here, since appending a null char pointer to a string
        // is undefined.
        std::string said = std::string(c.name) + "=" + (c.text != nullptr ? c.text : "(unset)");
        EXPECT_EQ(v.taken, c.taken) << said;
        // This is checked for taken rows too, and for the unknown name PIRT_SIM_NOTHING, so the
        // parser has to supply the text on every path.
        EXPECT_FALSE(v.takes.empty()) << said << ": what it takes, for the message";
    }
}

// The parses are asserted, not just expected: after a refused one, the checks below it would read
// values left from an earlier setting.
TEST(Settings, TheValuesTakenAreTheTypedOnesThePlatformReads) {
    ASSERT_TRUE(parse("PIRT_SIM_DRIVER", "fixed:2").taken);
    EXPECT_EQ(r.driver, sim::driver::fixed);
    EXPECT_EQ(r.pages, 2u);
    EXPECT_FALSE(r.card);
    // The order matters from here to the unset case. Plain kms must clear the cardfbdev flag that
    // kms:fbdev set, and unset must clear card and bring back the legacy driver; a parser that
    // only set flags would fail.
    ASSERT_TRUE(parse("PIRT_SIM_DRIVER", "kms:fbdev").taken);
    EXPECT_TRUE(r.card && r.cardfbdev);
    ASSERT_TRUE(parse("PIRT_SIM_DRIVER", "kms").taken);
    EXPECT_TRUE(r.card && !r.cardfbdev);
    ASSERT_TRUE(parse("PIRT_SIM_DRIVER", nullptr).taken);
    EXPECT_EQ(r.driver, sim::driver::legacy);
    EXPECT_FALSE(r.card);

    ASSERT_TRUE(parse("PIRT_SIM_FB", "800x600x32bgr").taken);
    EXPECT_EQ(r.fbwidth, 800u);
    EXPECT_EQ(r.fbheight, 600u);
    EXPECT_EQ(r.fbbits, 32u);
    EXPECT_TRUE(r.fbbgr);
    ASSERT_TRUE(parse("PIRT_SIM_FB", nullptr).taken);
    // Width and height are packed into one number, 1280 * 10000 + 720 = 12800720, so one check
    // covers both. The 800x600 parsed before it shows that the default overwrites old values.
    EXPECT_EQ(r.fbwidth * 10000 + r.fbheight, 12800720u) << "1280 x 720 by default";
    EXPECT_EQ(r.fbbits, 16u);

    ASSERT_TRUE(parse("PIRT_SIM_VSYNC", "refuses").taken);
    EXPECT_EQ(r.vsync, sim::vsync::refuses);
    ASSERT_TRUE(parse("PIRT_SIM_PANS", "ignored").taken);
    EXPECT_TRUE(r.pansignored);

    struct {
        const char *text;
        simclock::kind how;
        int64_t epoch;
    } clocks[] = {{nullptr, simclock::kind::real, 0},
                  {"fast", simclock::kind::fast, 0},
                  {"virtual", simclock::kind::virt, 946684800},
                  {"virtual:4102444800", simclock::kind::virt, 4102444800}};
    for (const auto &c : clocks) {
        ASSERT_TRUE(parse("PIRT_SIM_CLOCK", c.text).taken);
        EXPECT_EQ(r.clock, c.how) << (c.text ? c.text : "(unset)");
        // The epoch means something only for the virtual clock, so the zeros in the real and fast
        // rows are not compared.
        if (c.how == simclock::kind::virt) {
            EXPECT_EQ(r.epoch, c.epoch) << c.text;
        }
    }

    ASSERT_TRUE(parse("PIRT_SIM_REFUSE", "write:2:28").taken);
    // The expected value comes from the same lookup by name, so the test does not depend on which
    // index write has.
    EXPECT_EQ(r.refusecall, seamcalls::find("write"));
    EXPECT_EQ(r.refuseskip, 2);
    EXPECT_EQ(r.refuseerr, 28);
    ASSERT_TRUE(parse("PIRT_SIM_REFUSE", nullptr).taken);
    EXPECT_EQ(r.refusecall, -1);

    ASSERT_TRUE(parse("PIRT_SIM_REDIRECT", "/a=/b:/c/d=e").taken);
    // The count is asserted before entry 1 is read. The text splits at the colon into /a=/b and
    // /c/d=e, and the second pair is entry 1.
    ASSERT_EQ(r.nredirects, 2);
    EXPECT_STREQ(r.redirects[1].from, "/c/d");
    EXPECT_STREQ(r.redirects[1].to, "e");

    ASSERT_TRUE(parse("PIRT_SIM_EXPECT", "golden").taken);
    EXPECT_STREQ(r.expect, "golden");
    ASSERT_TRUE(parse("PIRT_SIM_EXPECT", "").taken);
    EXPECT_EQ(r.expect, nullptr) << "an empty value is as none";
}

}  // namespace

namespace {

// Each setting, set in the environment as a user sets it, reaches the part
// of the platform it is for.
TEST(Settings, EachReachesThePlatformThroughTheEnvironment) {
    struct {
        // A row with one setting leaves the second pointer null, which is why both loops below
        // test for null.
        const char *settings[2];
        const char *what;
        bool (*holds)();
    } cases[] = {
        {{"PIRT_SIM_VSYNC=refuses"}, "the vertical-blank wait answers ENOTTY", [] {
             int fd = pf::open("/dev/fb0", O_RDWR);
             uint32_t zero = 0;
             // Clearing errno first ensures that the ENOTTY seen comes from this wait and not from
             // an earlier call.
             errno = 0;
             return fd >= 0 && pf::ioctl(fd, FBIO_WAITFORVSYNC, &zero) == -1 && errno == ENOTTY;
         }},
        {{"PIRT_SIM_VSYNC=waits"}, "the vertical-blank wait is answered", [] {
             int fd = pf::open("/dev/fb0", O_RDWR);
             uint32_t zero = 0;
             return fd >= 0 && pf::ioctl(fd, FBIO_WAITFORVSYNC, &zero) == 0 && sim::fb().vsyncs == 1;
         }},
        {{"PIRT_SIM_FB=640x480x32bgr"}, "the screen's geometry, blue in the low byte", [] {
             int fd = pf::open("/dev/fb0", O_RDWR);
             fb_var_screeninfo v{};
             // The offsets are bit positions within a pixel: red starts at bit 0 and blue at bit
             // 16.
             return fd >= 0 && pf::ioctl(fd, FBIOGET_VSCREENINFO, &v) == 0 && v.xres == 640 && v.yres == 480 &&
                    v.bits_per_pixel == 32 && v.blue.offset == 16 && v.red.offset == 0;
         }},
        {{"PIRT_SIM_DRIVER=fixed:2", "PIRT_SIM_PANS=ignored"}, "two fixed pages, a pan that moves nothing", [] {
             int fd = pf::open("/dev/fb0", O_RDWR);
             fb_var_screeninfo v{};
             fb_fix_screeninfo f{};
             // The chain stops at the first failure, so neither structure is judged unless the
             // platform filled it.
             if (fd < 0 || pf::ioctl(fd, FBIOGET_VSCREENINFO, &v) != 0 || pf::ioctl(fd, FBIOGET_FSCREENINFO, &f) != 0)
                 return false;
             // This asks for the second page: on a 720-row screen the virtual height is 1440 and
             // the pan goes to row 720. The call must report success while the platform's own
             // offset stays 0, so the return value alone would not show that the pan was ignored.
             v.yoffset = v.yres;
             return v.yres_virtual == 2 * v.yres && strstr(f.id, "drmfb") != nullptr &&
                    pf::ioctl(fd, FBIOPAN_DISPLAY, &v) == 0 && sim::fb().yoffset == 0;
         }},
        {{"PIRT_SIM_DRIVER=kms"}, "a display card and no /dev/fb0", [] {
             int card = pf::open("/dev/dri/card0", O_RDWR);
             errno = 0;
             return card >= 0 && pf::open("/dev/fb0", O_RDWR) == -1 && errno == ENOENT;
         }},
        {{"PIRT_SIM_CLOCK=virtual:86400"}, "the virtual clock from its epoch", [] {
             timeval tv{};
             return pf::gettimeofday(&tv) == 0 && tv.tv_sec == 86400;
         }},
    };
    for (const auto &c : cases) {
        // putenv keeps the pointer instead of copying the text, which works here because the
        // strings are literals that outlive the loop. The cast is needed because its parameter is
        // not const.
        for (const char *s : c.settings)
            if (s != nullptr) putenv(const_cast<char *>(s));
        sim::reset();
        // An expectation rather than an assertion, so that a failing case still goes on to remove
        // its variables.
        EXPECT_TRUE(c.holds()) << c.settings[0] << ": " << c.what;
        // unsetenv takes the bare name, so the text is cut at the equals sign:
        // PIRT_SIM_CLOCK=virtual:86400 becomes PIRT_SIM_CLOCK.
        for (const char *s : c.settings)
            if (s != nullptr) unsetenv(std::string(s, strchr(s, '=')).c_str());
        // The second reset comes after the variables are gone, so that neither the next row nor a
        // later test in this process starts from this row's platform.
        sim::reset();
    }
}

}  // namespace
