// The present engine: the emulated screen that stands in for a mode the
// display did not apply, presented on the display in use (display.h); and
// the calls of the intrinsics that reach the display through it. Between
// the files of the graphics screen.
#pragma once

#include <stdint.h>

namespace rt {

// The geometry of dseg drawn into `pages` pages of the runtime's own memory
// and presented on the display in use: framebuf, framelen and bytesPerLine
// are those of that memory. False, with nothing mapped, when the memory
// cannot be had.
bool emulate(uint32_t pages);

// Drawing goes elsewhere: the emulated memory and the presents stop, the
// display back on the page it was found on.
void stopemulating();

// True while the program draws into the runtime's memory (emulate), and
// while that memory is presented on a display that can show it.
bool emulating();
bool presenting();

// Where the presents put the program's picture on the display: its top
// left pixel, and each of its pixels `scale` display pixels wide (its
// every `shrink`th pixel shown, for a mode larger than the display). False
// while nothing is presented (the program draws into the display itself).
struct placement {
    uint32_t left, top, scale, shrink;
};
bool placed(placement &p);

// The palette copy changed at these entries: the display's registers where
// the program draws into it (false when it refused them), else the colours
// presented follow.
bool palettechanged(uint32_t first, uint32_t count);

// Intrinsics 98, 99 and 105: the frame presented and the vertical blank
// waited for; page `page` shown (presented, or panned to); the display
// blanked or unblanked.
void frame();
void showpage(uint32_t page);
void blank(bool on);

// While one lives, the timer's presents are held off (a tick that comes
// meanwhile is presented at the next chance): a present or a request of the
// display's that one must not interleave with. Nested holds keep it until
// the outermost ends.
class holdpresents {
public:
    holdpresents();
    ~holdpresents();
    holdpresents(const holdpresents &) = delete;
    holdpresents &operator=(const holdpresents &) = delete;

private:
    bool outer_;
};

}  // namespace rt
