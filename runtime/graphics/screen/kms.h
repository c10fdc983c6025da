// The display driven directly through the kernel's mode setting (KMS): where
// /dev/fb0 is missing, or is only the kernel's emulation over the display
// driver (every current Pi OS), the emulated screen is presented into two
// buffers of the display's own and shown by page flips on the vertical
// blank. Its operations are carddisplay (display.h); these are the steps of
// choosing it. Between the files of the graphics screen.
#pragma once

namespace rt::kms {

// The first card in /dev/dri with a connected output made the runtime's:
// master, its CRTC's state saved as found, two black buffers of the mode it
// has and the first one shown. False, with nothing left open, where no card
// can be had that way; after such a failure the cards are not looked at
// again (a probe reads the monitor again), but after a giveback they are.
bool take();
bool taken();

// True when the last take() found a card with a display that another
// program holds as master (a desktop's compositor): then nothing can show a
// picture, /dev/fb0 over that card included (the kernel shows it only while
// no program is master).
bool held();

// Where /dev/fb0 is the kernel's emulation over a card: the vertical blank
// of the CRTC it shows, waited for on the card (a 32-bit program's
// framebuffer wait answers ENOTTY on a 64-bit kernel, whose compat layer
// converts the card's), and paced as the framebuffer's wait is. False
// where there is no such card or its driver refuses the request: the
// caller waits its own way.
bool waitblank();

// True when the display showed a picture of the console's when it was taken
// (the kernel's emulation draws the text console), which giveback restores.
bool console();

// The display given back and the cards to be looked at again (a test's
// next run).
void reset();

}  // namespace rt::kms
