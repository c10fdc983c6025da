// Integer text on the current device.
#pragma once

#include <stdint.h>

namespace rt {

void intout(int32_t v);   // decimal, with "-" for negatives
void numout(uint32_t v);  // the digits of an unsigned number

double flin();            // a real from the current device
void flout(double value);  // a real in the current format

// The next character of a number reader. A device that can deliver nothing
// (no input side, or a refused device number) gives 26, so readers end there.
int32_t numch();

}  // namespace rt
