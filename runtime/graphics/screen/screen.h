// Between the files of the graphics screen.
#pragma once

#include <linux/fb.h>

namespace rt {

void resetpalette();  // the palette copy back to all zero
void resetscreen();   // the mapping and descriptor given back, the records zero
void resetemulation();  // no emulated screen, nothing known of the real one

// v put on the driver one page high: the way back to a single page, from the
// end sequence and from a signal's handler (system calls only).
void putonepage(int fd, fb_var_screeninfo v);

// Entry i of the palette copy as 0x00RRGGBB.
uint32_t paletteentry(uint32_t i);

}  // namespace rt
