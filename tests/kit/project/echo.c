/* The command line back to the console, in C. */
#include <pirt.h>

int32_t progrm(void) {
    for (int32_t c = intr7(8); c != 26; c = intr7(8)) intr8(0, c == 13 ? 10 : c);
    *(int32_t *)heaplo = 0;
    return 0;
}
