// The display driven directly through the kernel's mode setting (KMS): where
// /dev/fb0 is missing, or is only the kernel's emulation over the display
// driver (every current Pi OS), the emulated screen is presented into two
// buffers of the display's own and shown by page flips on the vertical
// blank. Between the files of the graphics screen.
#pragma once

#include <stdint.h>

namespace rt::kms {

// The display as taken: its mode's size, the buffers' row length in bytes
// (pixels are 0x00RRGGBB words) and the mode's frame time in nanoseconds.
struct shape {
    uint32_t width, height, pitch;
    int64_t frametime;
};

// The first card in /dev/dri with a connected output made the runtime's:
// master, its CRTC's state saved as found, two black buffers of the mode it
// has and the first one shown. False, with nothing left open, where no card
// can be had that way; after such a failure the cards are not looked at
// again (a probe reads the monitor again), but after a giveback they are.
bool take();
bool taken();
const shape &display();

// True when the display showed a picture of the console's when it was taken
// (the kernel's emulation draws the text console), which giveback restores.
bool console();

// Buffer 0 or 1, mapped (write only: the mapping is uncached on a Pi).
uint8_t *buffer(uint32_t i);

// Returns once no flip is pending (its completion read, or given up after
// a few frames' time): the buffer not shown can be written.
void settle();

// Buffer i shown: by a page flip on the vertical blank, or at once where the
// driver flips no pages. Nothing is shown while the console is on another
// terminal or the display is blanked; coming back shows the buffer again.
void show(uint32_t i);

// True while the console shows another terminal (as the last show saw).
bool away();

// The vertical-blank wait: the last flip completed, and paced to the
// display's frames, or to the runtime's own 60 Hz clock where the driver's
// timing cannot be trusted.
void waitframe();

void blank(bool on);

// The display as it was found, the buffers freed, master dropped, the card
// closed: the text console shows again.
void giveback();

// The display given back and the cards to be looked at again (a test's
// next run).
void reset();

// The same as giveback from a signal's handler: system calls on the record only.
void rescue();

}  // namespace rt::kms
