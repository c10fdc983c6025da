// The simulated display card /dev/dri/cardN (simcard.cpp), beside the
// seam: its descriptors' operations, set as a card is opened.
#pragma once

#include <stddef.h>

namespace simcard {

void reset();                     // as the settings say: no card unless PIRT_SIM_DRIVER=kms[:fbdev]
int open(const char *path);       // -2: not a card's path
int memfd();                      // the memory file behind every descriptor of the card, -1 for none
int terminalstate(void *arg);     // VT_GETSTATE on the console
void flush();                     // the screen given the CRTC's picture, before it is looked at

}  // namespace simcard
