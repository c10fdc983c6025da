// Reads keys through device 6 until "q", then writes each key's code and, in
// hexadecimal, the rows of the cell it was echoed into (a bit a pixel that
// is not the background), so that a test can see what the screen shows.
#include <pirt.h>

extern "C" int32_t progrm(void) {
    int32_t codes[16], n = 0;
    intr14(6);
    do codes[n] = intr7(6);
    while (codes[n++] != 'q' && n < 16);
    for (int32_t i = 0; i < n; ++i) {
        intr11(0, codes[i]);
        intr8(0, ' ');
    }
    intr9(0);
    intr104(2);
    for (int32_t i = 0; i < n; ++i) {
        for (int32_t r = 0; r < 16; ++r) {
            int32_t bits = 0;
            for (int32_t k = 0; k < 8; ++k)
                if (intr44(8 * i + k, r) != 0) bits |= 0x80 >> k;
            intr27(0, bits);
        }
        intr8(0, ' ');
    }
    intr9(0);
    *(int32_t *)heaplo = 0;
    return 0;
}
