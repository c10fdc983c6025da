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

// One key as the console sends it, the one reader of every key routine.
struct key {
    int32_t c;      // the byte, DEL (127) read as backspace (8); 0 when none came or for a sequence
    int32_t scan;   // a sequence's scan code, 0 when the table does not know it
    bool sequence;  // an escape came with more bytes waiting: c is 0, scan the sequence's
};
key readkey();

}  // namespace rt
