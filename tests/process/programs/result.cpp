// Ends with the integer given on its command line, read from device 8.
#include <pirt.h>

extern "C" int32_t progrm(void) {
    int32_t v = intr10(8);
    *(int32_t *)heaplo = v;
    return v;
}
