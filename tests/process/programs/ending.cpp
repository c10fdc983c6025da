// Ends in the way its command line names: "abort N" through intrinsic 16,
// "untrapped" with error 2 recorded and result 0, "cleared" after reading
// that error back, "printer" with bytes left for a missing printer.
#include <pirt.h>

extern "C" int32_t progrm(void) {
    int32_t *result = (int32_t *)heaplo;
    int32_t c = intr7(8);
    *result = 0;
    switch (c) {
    case 'a':
        intr16(intr10(8));
    case 'u':
        intr17(0);
        intr3(PIRT_HEAPSIZE);
        break;
    case 'c':
        intr17(0);
        intr3(PIRT_HEAPSIZE);
        intr22();
        intr16(5);
    case 'p':
        intr255(5, (const uint8_t *)"to the printer");
        *result = 4;
        break;
    }
    return *result;
}
