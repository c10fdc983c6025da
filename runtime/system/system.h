// System services that other parts of the runtime use: the microsecond
// clock and its waits, the fill family, and the collector of finished players.
#pragma once

#include <stdint.h>

namespace rt {

// The clock as a 32-bit number of microseconds: it wraps every 71.6 minutes,
// so only differences taken in 32-bit arithmetic are meaningful.
uint32_t micros();

// Waits, busily, until n microseconds have passed (none for n <= 0).
void spin(int32_t n);

// A tone request: makes no sound and waits ticks of an 18.2 Hz clock.
void tone(int32_t ticks);

// The fill family, one routine per element size, all storing 16-byte groups
// once the address allows: count copies of a byte, of the low half of a word,
// or of a word, from the address on.
void fillbytes(uint8_t *a, uint8_t value, uint32_t count);
void fillhalfwords(uint8_t *a, uint32_t value, uint32_t count);
void fillwords(uint8_t *a, uint32_t value, uint32_t count);

// The SIGCHLD handler: collects every finished player, never waiting.
void reapzombies(int);

// Writes the note that a sound found no player, if one is waiting, on
// standard error: the end sequence calls it once the terminal is back.
void playernote();

// Forgets the players found on the path and the note (for a fresh start).
void resetsound();

}  // namespace rt
