// Divides by zero with every trap set (as main leaves them).
#include <pirt.h>

extern "C" int32_t progrm(void) {
    *(int32_t *)heaplo = sdiv(1, 0).quot;
    return 0;
}
