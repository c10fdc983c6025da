// An idle program for the idle benchmark (bench/idle.sh): it sets
// 1920 x 1080 x 16, draws once and then waits for a key, doing nothing.
#include <pirt.h>

extern "C" int32_t progrm(void) {
    intr84(1920, 1080, 16);
    for (int32_t y = 0; y < 1080; y += 7) {
        intr43(0, y);
        intr42(1919, y, 0x07E0);
    }
    intr7(1);
    *reinterpret_cast<int32_t *>(heaplo) = 0;
    return 0;
}
