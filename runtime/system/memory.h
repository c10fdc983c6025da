// The fill family, one routine per element size, all storing 16-byte
// groups once the address allows: bytes (intrinsic 101), halfwords and words
// (the horizontal lines of the graphics screen).
#pragma once

#include <stdint.h>

namespace rt {

// Stores count copies of a 32-bit value, or of the low half of one, from
// the address on.
void fillwords(uint8_t *a, uint32_t value, uint32_t count);
void fillhalfwords(uint8_t *a, uint32_t value, uint32_t count);

}  // namespace rt

extern "C" void intr101(uint8_t *a, int32_t value, int32_t count);
