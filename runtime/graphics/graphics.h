// The graphics screen as the rest of the runtime sees it: start-up, the
// mode set by number, whether the geometry changed, device 6's output side,
// the text window, and the reset of the screen's static state.
#pragma once

#include <stdint.h>

namespace rt {

void setfbp();            // start-up: open, read and map the framebuffer
void setmode(int32_t n);  // a video mode by number (intrinsic 45)
bool geometrychanged();   // the geometry differs from the start-up one

// Device 6, the screen as a character device.
int32_t openi6(int32_t);  // open for input: waiting keys are dropped
int32_t openo6(int32_t);  // open for output: the text output reset
int32_t chin6(int32_t);   // a key, echoed on the screen
int32_t chout6(int32_t c);
void fullwind();          // the text window := the whole screen
// The built-in font a screen of this height takes: 8 rows up to 200, 14 up
// to 352, 16 above.
int32_t fontheightfor(int32_t screenheight);

// The palette copy, the screen's records and its descriptor and mapping,
// and the mouse's descriptor, back to process start.
void resetgraphics();

// The default palette into the palette copy, and into the registers of a
// display the program draws into; false when such a driver refused it.
bool loadpalette();

// The picture drawn so far onto the screen, where the screen is emulated:
// at each frame boundary the program marks, and before a wait the program
// cannot be told about (the end's key wait).
void present();

// The end of the process: the display back as it was found (the console's
// own, one page high), whatever was drawn on it and however.
void endscreen();

// A process dying of a signal: the display back as found at start, one
// page, unblanked. Async-signal-safe: system calls only.
void rescuescreen();

}  // namespace rt
