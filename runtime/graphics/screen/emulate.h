// The real screen as the driver has it, and the emulated screen that stands
// in for a mode the driver did not apply. Between the files of graphics.
#pragma once

#include <linux/fb.h>
#include <stdint.h>

namespace rt {

// What start-up found: the driver's mode, which the real screen keeps while
// a mode is emulated and gets back at the end.
void foundscreen(int fd, const fb_var_screeninfo &var, const fb_fix_screeninfo &fix, bool fixread);

// What start-up or a mode set found when it took the display through the
// kernel's mode setting (kms.h): the real screen is its two buffers.
void foundkms();

// True when the framebuffer found is the kernel's emulation over a display
// driver (or the display itself is the real screen).
bool overdisplaydriver();

// The display card's vertical-blank wait and blanking (kms.h), kept apart
// from the timer's presents.
void waitdisplay();
void blankdisplay(bool on);

// True when the driver, as read back, shows exactly the geometry asked for,
// with `pages` pages, rows of width x bytes and a pixel layout that the
// depth's rule draws directly; then the program draws into its mapping.
bool drawsdirectly(const fb_var_screeninfo &var, const fb_fix_screeninfo &fix, bool fixread, uint32_t width,
             uint32_t height, uint32_t bits, uint32_t pages);

// True when the driver shows a mode other than the one found, so that the
// real screen has to get the found one back before it is presented on.
bool awayfromfound(const fb_var_screeninfo &var);

// The found mode put back on the driver.
void restorefound(int fd);

// The geometry of dseg drawn into `pages` pages of the runtime's own memory
// and presented on the real screen: framebuf, framelen and bytesPerLine are
// those of that memory. False, with nothing mapped, when the memory cannot
// be had.
bool emulate(uint32_t pages);

// Drawing goes to the driver's own mapping again: the emulated memory and
// the presents stop.
void stopemulating();

bool drawsemulated();

// True while the emulated screen is presented on a real one the runtime
// knows and has mapped: the mode the program asked for is being shown.
bool showsemulated();

// The palette copy changed at these entries: the presented colours follow.
void palettechanged(uint32_t first, uint32_t count);

// The end of the process: the real screen back as it was found.
void givebackscreen();

}  // namespace rt
