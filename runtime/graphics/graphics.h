// The graphics screen as the rest of the runtime sees it: start-up, the
// mode set by number, whether the geometry changed, device 6's output side,
// the text window, and the reset of the screen's static state.
#pragma once

#include <stdint.h>

namespace rt {

void setfbp();            // start-up: open, read and map the framebuffer
void setmode(int32_t n);  // a video mode by number (intrinsic 45)
bool geometrychanged();   // the geometry differs from the start-up one

int32_t openo6(int32_t);  // device 6 open for output: the text output reset
void fullwind();          // the text window := the whole screen

// The palette copy, the screen's records and its descriptor and mapping back
// to process start; then the drawing rules follow dseg.scrdepth again.
void resetgraphics();

// The default palette into the registers on fd and into the copy.
void loadpalette(int fd);

}  // namespace rt
