// A fan of lines in the 256-colour mode 19. Built against the simulated
// platform it runs on a PC, and PIRT_SIM_SCREENSHOT keeps what it drew.
#include <pirt.h>

extern "C" int32_t progrm(void) {
    intr45(19);  // 320 x 200, 256 colours
    for (int32_t i = 0; i < 64; ++i) {
        intr43(160, 199);
        intr42(i * 5, 0, 32 + i);
    }
    intr43(0, 100);
    intr42(319, 100, 15);
    *(int32_t *)heaplo = 0;
    return 0;  // the runtime waits for a key, then gives the text screen back
}
