// Small integer helpers of compiled code: absolute value, the byte swap of
// each 16-bit half, and the sign extension of a byte.
#include "core/core.h"

extern "C" {

// Returns: |v|, with -2^31 staying -2^31 as the machine's negation leaves it.
int32_t intr0(int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    return static_cast<int32_t>(v < 0 ? 0u - u : u);
}

// Returns: v with the two bytes of each 16-bit half exchanged.
int32_t intr4(int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    return static_cast<int32_t>(((u & 0x00FF00FFu) << 8) | ((u >> 8) & 0x00FF00FFu));
}

// Returns: the low byte of v as a signed number.
int32_t intr5(int32_t v) { return static_cast<int8_t>(v & 0xFF); }

}  // extern "C"
