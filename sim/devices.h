// The Pi's small devices as the simulated platform serves them: the console
// (descriptors 0 and 1), the printer /dev/usb/lp0, the event devices
// /dev/input/event<n> with the keyboard's key bitmap, and the mouse
// /dev/input/mice (devices.cpp). The screen and the display card have rooms
// of their own (simfb.h, simcard.h).
#pragma once

#include <stdint.h>

#include "device.h"

namespace devices {

void reset();  // none present, nothing queued or printed
// A descriptor of the device at path, set to its operations; -1 (errno
// set) where it is absent, -2 where path names none of these devices.
int open(const char *path);
bool holds(int fd);  // one of the platform's own descriptors, behind the devices

// The console's side of descriptors 0 (input, from the source in use:
// input.h) and 1 (output).
extern const device::ops consolein, consoleout;

}  // namespace devices
