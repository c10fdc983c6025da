// Prints the code of each character device 8 holds, up to and including
// the 26 that ends it.
#include <pirt.h>

extern "C" int32_t progrm(void) {
    int32_t c;
    do {
        c = intr7(8);
        intr11(0, c);
        intr8(0, ' ');
    } while (c != 26);
    *(int32_t *)heaplo = 0;
    return 0;
}
