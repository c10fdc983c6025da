// Prints its command line's first word to the printer (device 2), for the
// simulated printer's test; ends with 0.
#include <pirt.h>

extern "C" int32_t progrm(void) {
    for (int32_t c = intr7(8); c != ' ' && c != 13 && c != 26; c = intr7(8)) intr8(2, c);
    *(int32_t *)heaplo = 0;
    return 0;
}
