// Between the seam and the simulated framebuffer.
#pragma once

#include <stdint.h>

#include "sim.h"

namespace simfb {

void reset();         // present, at the start-up geometry of the environment or the default
int open();           // a new descriptor of the screen, or -1 when absent
int memfd();          // the screen's own descriptor, -1 when absent
bool holds(int fd);   // fd is the screen's own descriptor
bool ensure(uint64_t bytes);  // the screen's memory holds at least this many bytes; false past its limit
int ioctl(unsigned long request, void *arg);

}  // namespace simfb
