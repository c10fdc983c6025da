// Reads the keyboard the way its command line says and then prints the codes
// it got, after "=", so the echo of the reading comes first:
//   l N   N characters of edited lines (device 0)
//   k N   N raw keys (device 1)
//   g N   N keys through intrinsic 89
//   c N   like l, with Ctrl-C captured; then the captured flag
//   p     pushes "A" into the terminal's input, then reads one key
//   s     the key state word and the event device's handle
#include <pirt.h>

static int32_t got[512];

extern "C" int32_t progrm(void) {
    int32_t mode = intr7(8);
    int32_t n = intr10(8);
    if (n < 0 || n > 512) n = 512;
    if (mode == 's') {
        got[0] = intr93();
        got[1] = dseg.kdfd;
        n = 2;
    }
    if (mode == 'c') intr75(-1);
    if (mode == 'p') {
        intr96('A');
        n = 1;
    }
    for (int32_t i = 0; i < n && mode != 's'; ++i)
        got[i] = mode == 'k' ? intr7(1) : (mode == 'g' || mode == 'p') ? intr89() : intr7(0);
    intr8(0, '=');
    for (int32_t i = 0; i < n; ++i) {
        intr11(0, got[i]);
        intr8(0, ' ');
    }
    if (mode == 'c') intr11(0, intr76());
    intr9(0);
    *(int32_t *)heaplo = 0;
    return 0;
}
