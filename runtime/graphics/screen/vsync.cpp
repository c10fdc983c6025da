// Frame pacing. Programs written for a Pi pace themselves by the vertical-
// blank wait (intrinsic 98), which the old firmware's driver really waits
// for. The kernel's display drivers refuse the request (ENOTTY: PL111,
// simpledrm, most small panels) or answer it at once (DRM's emulation); a
// game would then run at thousands of frames a second. So the wait is timed:
// one that took no time was no wait, and the runtime sleeps to the display's
// next tick itself. A driver seen to wait twice is trusted from then on: a
// wait that happens to begin right at a blank returns quickly too.
#include "graphics/screen/vsync.h"

#include <errno.h>
#include <sys/ioctl.h>
#include <time.h>

#include "platform/platform.h"

namespace {

constexpr int64_t second = 1000000000;
constexpr int64_t waited = 2000000;  // a wait this long was one (a frame is 4 to 50 ms)

rt::pacing frames;  // the framebuffer's

}  // namespace

namespace rt {

int64_t monotonic() {
    timespec t{};
    pf::clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t{t.tv_sec} * second + t.tv_nsec;
}

// A signal that interrupts the sleep only resumes it.
void sleepuntil(int64_t ns) {
    timespec until = {static_cast<time_t>(ns / second), static_cast<long>(ns % second)};
    while (pf::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until) == EINTR) {
    }
}

}  // namespace rt

namespace {

int64_t plausible(int64_t ns) { return ns >= second / 240 && ns <= second / 20 ? ns : second / 60; }

// The display's frame time from its timings, where the driver gives them
// (pixclock in picoseconds a pixel, and the margins and sync lengths around
// the picture), else 60 Hz's; rates outside 20 to 240 Hz are taken as no
// timings at all.
int64_t frametime(const fb_var_screeninfo &v) {
    uint64_t htotal = uint64_t{v.xres} + v.left_margin + v.right_margin + v.hsync_len;
    uint64_t vtotal = uint64_t{v.yres} + v.upper_margin + v.lower_margin + v.vsync_len;
    uint64_t ps = uint64_t{v.pixclock} * htotal * vtotal;  // picoseconds a frame
    return plausible(static_cast<int64_t>(ps / 1000));
}

// Sleeps to the next multiple of the frame time on the monotonic clock: the
// ticks stay evenly spaced however long each frame's drawing took.
void sleeptoframe(int64_t frame) { rt::sleepuntil((rt::monotonic() / frame + 1) * frame); }

}  // namespace

namespace rt {

void waitframe(int fd, const fb_var_screeninfo &var) {
    uint32_t zero = 0;
    int64_t before = monotonic();
    bool answered = pf::ioctl(fd, FBIO_WAITFORVSYNC, &zero) == 0;
    afterwait(frames, answered, before, frametime(var));
}

void afterwait(pacing &p, bool answered, int64_t before, int64_t frame) {
    bool didwait = answered && monotonic() - before >= waited;
    if (didwait && p.waits < 2) ++p.waits;
    if (didwait || (answered && p.waits >= 2)) return;
    sleeptoframe(frame);
}

int64_t frameof(uint64_t clockkhz, uint64_t htotal, uint64_t vtotal) {
    return plausible(clockkhz == 0 ? 0 : static_cast<int64_t>(htotal * vtotal * 1000000 / clockkhz));
}

void resetframes() { frames = {}; }

}  // namespace rt
