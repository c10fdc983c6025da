// Between the seam and the simulated display card (kms.cpp).
#pragma once

#include <stddef.h>
#include <sys/types.h>

namespace simkms {

void reset();                     // as the settings say: no card unless PIRT_SIM_DRIVER=kms[:fbdev]
int open(const char *path);       // -2: not a card's path
int memfd();                      // the memory file behind every descriptor of the card, -1 for none
int ioctl(unsigned long request, void *arg);
int terminalstate(void *arg);     // VT_GETSTATE on the console
ssize_t read(void *buf, size_t n);  // the flip events
int poll(int timeout);            // 1 when an event can be read, after waiting up to timeout ms
void flush();                     // the screen given the CRTC's picture, before it is looked at

}  // namespace simkms
