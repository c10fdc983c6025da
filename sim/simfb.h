// Between the seam and the simulated framebuffer.
#pragma once

#include <stdint.h>

#include "sim.h"

namespace simfb {

void reset();         // present, at the start-up geometry of the environment or the default
int open();           // a new descriptor of the screen, or -1 when absent
int memfd();          // the screen's own descriptor, -1 when absent
bool holds(int fd);   // fd is the screen's own descriptor
bool ensure(uint64_t bytes);  // the screen's memory holds at least this many bytes; false past its limit
int ioctl(unsigned long request, void *arg);

// A vertical-blank wait, as the kind of waits set answers it (0 or -1 and
// errno): counted, and a picture where the settings ask for one.
int vblank();

// The display's own driver (kms.cpp) beside the framebuffer: with hide,
// /dev/fb0 is missing while the screen stays (the kernel without its
// emulation); scanout shows a buffer of 0x00RRGGBB words (the first time,
// the console's picture is kept); giveback shows the console's again, and
// turnoff a black screen (a CRTC switched off); both send the picture they
// replace to PIRT_SIM_SCREENSHOT first: at the end, what the program left.
void hide(bool on);
void scanout(const uint8_t *pixels, uint32_t w, uint32_t h, uint32_t pitch);
void giveback();
void turnoff();

}  // namespace simfb
