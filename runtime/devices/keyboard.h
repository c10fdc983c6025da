// Keys waiting on standard input and the decoder of the console's escape
// sequences into PC scan codes; used by the console's raw keys.
#pragma once

#include <stdint.h>

namespace rt {

constexpr int32_t scanpause = 69;  // the Pause key: escape, then [P

// Bytes in the terminal's input queue; a failed request counts as none.
int32_t byteswaiting();

// Takes the bytes of one escape sequence, as many as have come; returns its
// scan code, 0 if it is not one the console sends.
int32_t getscan();

}  // namespace rt
