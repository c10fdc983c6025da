// Run control, errors and the runtime's own console messages.
#pragma once

#include <stdint.h>

#include "pirt.h"

namespace rt {

using entry_t = int32_t (*)(void);

// The whole process: start-up, one or more runs of entry, the end sequence.
// Returns the exit status.
int32_t pirtmain(int argc, char **argv, entry_t entry);

// Steps 11 to 14, repeated while intrinsic 6 asks for another run; returns the
// end value of the last run. Tests use it to run a function as a program.
int32_t runs(entry_t entry);

// Records the stack mark and calls entry; returns the end value however the
// run ends. Sets *again when the run ended through intrinsic 6.
int32_t startqox(entry_t entry, bool *again);

// Abandons the run: back to startqox with the end value.
[[noreturn]] void endrun(int32_t endvalue);

// True between the stack mark of a run and its end: only then can a run end.
bool inrun();

void error(int32_t n);
void report();       // the run-time error report for errnum
void text(const char *s);
void crlf();
void setint();
// The SIGCHLD handler: collects every finished child, never waiting.
void reapzombies(int);
void restart();      // step 11: the heap pointer and limit of a new run

// Puts the state record and every static buffer back to process start.
void resetstate();

// 32-bit arithmetic that wraps, as the machine's does.
inline int32_t wrapadd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t wrapmul(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

inline int32_t &resultcell() { return *reinterpret_cast<int32_t *>(heaplo); }

}  // namespace rt
