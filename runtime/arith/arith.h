// Integer arithmetic that other parts of the runtime use: software division,
// the digits of a decimal number, and the random generator's clock seed.
#pragma once

#include <stdint.h>

namespace rt {

struct udivres {
    uint32_t quot, rem;
};

// Unsigned division without the hardware divider; leaves dseg.remain alone.
// By zero: error 1, then quotient 0 and remainder n.
udivres udiv(uint32_t n, uint32_t d);

// The decimal digits of v, most significant first, into digits; returns how
// many (1 to 10). Each digit is one division by ten with udiv.
int decimal(uint32_t v, char (&digits)[10]);

// A fresh random seed from the microsecond clock.
void ranint();

}  // namespace rt
