// The operating-system seam. Every call the runtime makes to the kernel goes
// through here, so that the simulated platform (sim/) can stand in for the
// Pi's devices on a PC, see every call and refuse any of them. The product's
// implementation (forward.cpp) passes each call straight to libc. The calls
// themselves are listed once, in calls.h.
#pragma once

#include <poll.h>
#include <signal.h>
#include <stddef.h>
#include <stdint.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/types.h>
#include <time.h>

#include "calls.h"

namespace pf {

#define PIRT_DECLARE(kind, result, name, parameters, call) PIRT_SEAM_ATTRIBUTE_##kind result name parameters;
PIRT_SEAM_CALLS(PIRT_DECLARE)
#undef PIRT_DECLARE

}  // namespace pf
