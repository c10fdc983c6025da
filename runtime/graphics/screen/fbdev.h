// The framebuffer device's own steps, beside its operations (display.h):
// start-up, the descriptor each mode set opens, the program's pages drawn
// straight into its mapping, and the single page of the end. Between the
// files of the graphics screen.
#pragma once

#include <linux/fb.h>
#include <stdint.h>

namespace rt::fbdev {

// A new descriptor of /dev/fb0 in place of the last (dseg.fbfd); -1 where
// it cannot be opened.
int reopen();

// Start-up: /dev/fb0 opened and its mode read, as the one it keeps; false
// where it cannot be opened.
bool start();
const fb_var_screeninfo &found();
// The program draws into the screen as found: its layout is one the depth
// draws (or it reports no size, and nothing can be mapped).
bool drawnasfound();

// The program's `pages` pages in the driver's mapping: dseg.framebuf and
// framelen (null and 0 where it cannot be mapped).
void drawinto(uint32_t pages);
// The row length the driver last gave, 0 where it gave none.
uint32_t linelength();

// The framebuffer is the kernel's emulation over a display driver, whose
// display the card can show directly.
bool overcard();

// The mapping given back (before the screen changes under it).
void release();

// The framebuffer one page high again, on a descriptor of its own, whatever
// the program did with the last one: the end's last step.
void singlepage();

// Nothing open, nothing known (a test's next run).
void reset();

}  // namespace rt::fbdev
