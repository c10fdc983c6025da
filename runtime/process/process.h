// The process: start-up once, one or more runs of the program, the end
// sequence with the run-time error report. The one layer that knows every
// subsystem.
#pragma once

#include <stdint.h>

#include "core/core.h"

namespace rt {

// The whole process: start-up, the runs of entry, the end sequence.
// Returns the exit status.
int32_t pirtmain(int argc, char **argv, entry_t entry);

// The runs of entry, one more each time intrinsic 6 asks for it; returns the
// end value of the last. Tests use it to run a function as a program.
int32_t runs(entry_t entry);

// The per-run set-up of the subsystems.
void setint();

// The run-time error report for errnum.
void report();

// Every static of the runtime back to process start (tests).
void resetstate();

}  // namespace rt
