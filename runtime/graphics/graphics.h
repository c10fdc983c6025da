// The graphics screen: the framebuffer and its modes, drawing, and the
// start of graphics text (its window and attribute).
#pragma once

#include <stdint.h>

#include "system/memory.h"

namespace rt {

void setfbp();       // start-up: open, read and map the framebuffer
int32_t openo6(int32_t);  // text output reset (device 6 open for output)
void fullwind();     // the text window := the whole screen
bool geometrychanged();

}  // namespace rt

extern "C" {
void intr40(void);
void intr45(int32_t mode);
void intr84(int32_t width, int32_t height, int32_t depth);
void intr41a(int32_t x, int32_t y, int32_t colour);
int32_t intr44a(int32_t x, int32_t y);
}

namespace rt {
void loadpalette(int fd);  // the default palette into the registers and the copy
void resetpalette();       // the copy back to all zero, as at process start
}  // namespace rt
