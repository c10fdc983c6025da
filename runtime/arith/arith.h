// Software integer division.
#pragma once

#include <stdint.h>

namespace rt {

struct udivres {
    uint32_t quot, rem;
};

// Unsigned division without the hardware divider; leaves dseg.remain alone.
// By zero: error 1, then quotient 0 and remainder n.
udivres udiv(uint32_t n, uint32_t d);

// A fresh random seed from the microsecond clock.
void ranint();

}  // namespace rt
