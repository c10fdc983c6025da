// The simulated framebuffer device /dev/fb0 (simfb.cpp): a driver of one of
// the kinds a Pi has (sim.h), answering the requests the Linux framebuffer
// answers over the simulated screen (monitor.h), whose memory file every
// descriptor of it is.
#pragma once

#include <linux/fb.h>
#include <stdint.h>

#include "device.h"

namespace simfb {

void init();   // the screen and driver as the settings say, at the first need
void reset();  // the same again: the start-up geometry of the settings, or the default
bool present();  // there is a screen (sim::noframebuffer takes it away)
// A new descriptor of the screen, set to the driver's operations, or -1
// when absent.
int open();
int memfd();          // the screen's own descriptor, -1 when absent
bool holds(int fd);   // fd is the screen's own descriptor

// A vertical-blank wait, as the kind of waits set answers it (0 or -1 and
// errno): counted, and a picture where the settings ask for one.
int vblank();
bool refusing();  // the vertical-blank waits are refused (PIRT_SIM_VSYNC=refuses)

// The bitfields of the driver's pixels, as it reports them.
void layout(fb_var_screeninfo &v);

// The display card beside it: with hide, /dev/fb0 is missing while the
// screen stays (the kernel without its emulation).
void hide(bool on);

}  // namespace simfb
