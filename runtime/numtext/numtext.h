// Number text on the current device: what the process and other readers
// use of the integer and real conversions.
#pragma once

#include <stdint.h>

namespace rt {

void intout(int32_t v);   // decimal, with "-" for negatives
void numout(uint32_t v);  // the digits of an unsigned number

double flin();             // a real from the current device
void flout(double value);  // a real in the current format

// The next character of a number reader. A device that can deliver nothing
// (no input side, or a refused device number) gives the end-of-input code,
// so readers end there.
int32_t numch();

// The same with every underscore skipped: readers take "1_000" as 1000.
int32_t numskip();

}  // namespace rt
