// Device dispatch: the five dispatchers that every character intrinsic and
// number conversion goes through. They act on the device in dseg.nowdev.
#pragma once

#include <stdint.h>

namespace rt {

int32_t openi();
int32_t openo();
int32_t chin();
int32_t chout(int32_t c);
int32_t close();

// A zero-terminated text on the current device, each byte through chout.
void chouts(const uint8_t *s);

// True when the last chin read nothing from any device: the device has no
// input side, or its number was refused with error 3 untrapped. Readers that
// wait for a digit use it to stop instead of spinning for ever.
bool chinidle();

// The routine of an operation a device does not have: does nothing, gives 0.
int32_t dumio(int32_t);

}  // namespace rt
