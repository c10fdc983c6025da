// The simulated screen itself: the memory the display shows, in a memory
// file, with its geometry and palette registers (sim::screen); what it
// shows, read through the palette or the pixels' bitfields, as pictures
// (sim::visible, sim::screenshot, PIRT_SIM_SCREENSHOT, PIRT_SIM_FRAMES) and
// to the viewer. The framebuffer device (simfb.cpp) changes it as a driver
// does; the display card (simcard.cpp) shows its buffers on it by scanning
// them out, the console's picture kept meanwhile.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "sim.h"

namespace monitor {

// A screen of this geometry with every row padded by `pad` bytes, in the
// memory file made at the first call (a viewer's, where one is linked).
void make(uint32_t width, uint32_t height, uint32_t vheight, uint32_t bits, uint32_t pad);
sim::screen &screen();  // its record, which the driver changes
int memfd();            // its memory file, -1 before the first make
bool ensure(uint64_t bytes);  // the memory at least this long; false past the driver's limit
bool fits(uint64_t bytes);    // within that limit
uint32_t pad();
bool bgr();  // 24 and 32-bit pixels store blue in the high byte
void setbgr(bool on);

// What the screen shows changed: a viewer is told.
void told();

// The screen's shown page as a PNG file (the display's picture: the program's
// scaled and centred where it is presented); false, with why, where there
// is no screen or the file cannot be written.
bool picture(const char *path, const char **why);

// The page the program shows, in its own mode, as 0xRRGGBB values (w by h,
// at most max): the picture a shot is, the same whatever kind of display
// the simulated platform is (drawn into, or presented on). False where the
// program draws into nothing.
bool page(uint32_t *pixels, size_t max, uint32_t &w, uint32_t &h);
// The same as a PNG file (the screen's picture where the program has no
// pages yet); false, with why, where it cannot be written.
bool pagepicture(const char *path, const char **why);

// PIRT_SIM_SCREENSHOT: the program's shown page as its pages are given back
// (at every mode set and at the end) or as the process dies of a signal;
// once a mode other than the start-up one has been written, the start-up
// mode's pages (the end's return to the text screen) leave the file as it
// is, so that it holds what the program left. PIRT_SIM_FRAMES: the screen's
// picture at every vertical-blank wait. A picture that cannot be written
// ends the run with a word and status 1.
void pagesgoing();
void frame();

// A display buffer of 0x00RRGGBB words scanned out onto the screen (the
// first time, the console's picture is kept); the console's picture shown
// again; a black screen (a display switched off). The last two shoot the
// picture they replace first: at the end, what the program left.
void scanout(const uint8_t *pixels, uint32_t w, uint32_t h, uint32_t pitch);
void giveback();
void turnoff();
bool takenover();  // a buffer of the card's is on the screen, not the console's

// Back to no screen at all (the platform's reset makes the next).
void reset();

}  // namespace monitor
