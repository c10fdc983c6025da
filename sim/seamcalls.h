// The seam's calls by number (c_open ...) and by name, from its one list
// (platform/calls.h): the simulated platform counts and refuses them by
// number, and its settings and tests name them.
#pragma once

#include <string.h>

#include "platform/calls.h"

namespace seamcalls {

enum number {
#define PIRT_NUMBER(kind, result, name, parameters, call) c_##name,
    PIRT_SEAM_CALLS(PIRT_NUMBER)
#undef PIRT_NUMBER
        count
};

constexpr const char *names[count] = {
#define PIRT_NAME(kind, result, name, parameters, call) #name,
    PIRT_SEAM_CALLS(PIRT_NAME)
#undef PIRT_NAME
};

// The call's number, or -1 for a name the seam does not have.
inline int find(const char *name) {
    for (int i = 0; i < count; ++i)
        if (strcmp(names[i], name) == 0) return i;
    return -1;
}

}  // namespace seamcalls
