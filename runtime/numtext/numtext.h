// Integer text on the current device.
#pragma once

#include <stdint.h>

namespace rt {

void intout(int32_t v);   // decimal, with "-" for negatives
void numout(uint32_t v);  // the digits of an unsigned number

// The next character of a number reader. A device that can deliver nothing
// (no input side, or a refused device number) gives 26, so readers end there.
int32_t numch();

}  // namespace rt
