// The product's seam: each call goes straight to libc.
#include "platform.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pf {

#define PIRT_FORWARD(kind, result, name, parameters, call) \
    result name parameters { PIRT_SEAM_BODY_##kind(call) }
PIRT_SEAM_CALLS(PIRT_FORWARD)
#undef PIRT_FORWARD

}  // namespace pf
