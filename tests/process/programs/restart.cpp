// Restarts itself once; the second run says so and prints the codes of
// everything device 8 holds.
#include <pirt.h>

extern "C" int32_t progrm(void) {
    if (intr19() == 0) intr6();
    intr255(0, (const uint8_t *)"rerun ");
    intr13(8);
    for (int32_t c = intr7(8);; c = intr7(8)) {
        intr11(0, c);
        intr8(0, ' ');
        if (c == 26) break;
    }
    *(int32_t *)heaplo = 0;
    return 0;
}
