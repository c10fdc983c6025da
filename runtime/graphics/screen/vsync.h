// The wait for the vertical blank, paced whatever the driver does.
#pragma once

#include <linux/fb.h>

namespace rt {

// Waits for the next frame of the display shown through fd. A driver whose
// wait really waits is left to do it; where the request fails, or returns
// without having waited, the wait sleeps to the next tick of a clock at the
// display's rate (60 Hz unless the timings in var give another), on the
// monotonic clock to an absolute deadline that no signal shortens.
void waitframe(int fd, const fb_var_screeninfo &var);

// Nothing known of the driver's waits (process start).
void resetframes();

}  // namespace rt
