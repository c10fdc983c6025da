// The wait for the vertical blank, paced whatever the driver does.
#pragma once

#include <linux/fb.h>
#include <stdint.h>

namespace rt {

// Waits for the next frame of the display shown through fd. A driver whose
// wait really waits is left to do it; where the request fails, or returns
// without having waited, the wait sleeps to the next tick of a clock at the
// display's rate (60 Hz unless the timings in var give another), on the
// monotonic clock to an absolute deadline that no signal shortens.
void waitframe(int fd, const fb_var_screeninfo &var);

// Nothing known of the driver's waits (process start).
void resetframes();

// What a display's waits have shown: one seen to take time twice is trusted.
struct pacing {
    int waits;
};

// After a wait asked of a display (answered or refused, begun at `before`
// on the monotonic clock): a sleep to the next tick of a clock of `frame`
// nanoseconds where the wait did not wait and the display is not trusted.
void afterwait(pacing &p, bool answered, int64_t before, int64_t frame);

// A display's frame time from its timings (kilohertz, total pixels a row and
// rows a frame); rates outside 20 to 240 Hz are taken as 60 Hz's.
int64_t frameof(uint64_t clockkhz, uint64_t htotal, uint64_t vtotal);

// The monotonic clock in nanoseconds, and a sleep to a time on it.
int64_t monotonic();
void sleepuntil(int64_t ns);

}  // namespace rt
