// Goal: no device loses a byte to a write that a signal interrupts or that
// takes only part of what it is given: the console, the file side buffered
// and unbuffered (a full block and the flush at close), and both printers.
// A real failure is still error 3. Method: each device writes 1,300 known
// bytes while the simulated platform interrupts writes (EINTR) or lets each
// take at most 7 bytes; what arrived is compared whole.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>

#include <functional>
#include <string>

#include "platform/platform.h"
#include "rig.h"

namespace {

std::string bytes() {
    std::string s;
    for (int i = 0; i < 1300; ++i) s += static_cast<char>('a' + i % 26);
    return s;
}

std::string printed() {
    static uint8_t buf[65536];
    return std::string(reinterpret_cast<char *>(buf), sim::printed(buf, sizeof buf));
}

struct devicecase {
    const char *name;
    int32_t dev;
    char letter;  // the file side's, or 0
};

// Sends the bytes through the device, returns what arrived.
std::string through(const devicecase &d, const std::function<void()> &trouble) {
    std::string got, path = rig::tempfile("");
    size_t before = printed().size();  // the printer keeps what it was sent before
    if (d.dev == 3) {
        intr24(intr29(rig::compiled(path).data(), 1), d.letter);
        intr14(3);
    }
    if (d.dev == 2 || d.dev == 5) {
        sim::printer(true);
        dseg.printfd = pf::open("/dev/usb/lp0", O_WRONLY);
        intr14(d.dev);
    }
    {
        rig::Stdout out;
        trouble();
        for (char c : bytes()) intr8(d.dev, static_cast<uint8_t>(c));
        intr15(d.dev);
        got = d.dev == 0 ? out.text() : d.dev == 3 ? rig::readfile(path) : printed().substr(before);
    }
    sim::shortwrites(0);
    return got;
}

const devicecase devices[] = {
    {"console", 0, 0}, {"file unbuffered", 3, 'o'}, {"file buffered", 3, 'O'},
    {"printer", 2, 0}, {"printer buffered", 5, 0},
};

TEST(Writes, InterruptedOrShortWritesLoseNothing) {
    for (const devicecase &d : devices) {
        std::string want = bytes();  // no LF among them: the console sends them as they are
        std::string got = through(d, [] { sim::refuse("write", EINTR, 3); });
        EXPECT_TRUE(got == want) << d.name << ", interrupted: " << got.size() << " bytes arrived";
        EXPECT_EQ(intr22(), 0) << d.name << ", interrupted";
        got = through(d, [] { sim::shortwrites(7); });
        EXPECT_TRUE(got == want) << d.name << ", short: " << got.size() << " bytes arrived";
        EXPECT_EQ(intr22(), 0) << d.name << ", short";
    }
}

TEST(Writes, ARealFailureIsStillErrorThree) {
    intr17(0);
    for (const devicecase &d : devices) {
        through(d, [] { sim::refuse("write", EIO, 1); });
        EXPECT_EQ(intr22(), 3) << d.name;
    }
}

}  // namespace
