// A small paint program: the pointer follows the mouse, and where the left
// button is down it leaves a dot. It ends when the mouse has been still for
// a while, and waits for a key before the text screen comes back.
#include <pirt.h>

extern "C" int32_t progrm(void) {
    intr45(19);  // 320 x 200, 256 colours
    intr42(319, 0, 1);
    intr77(-1);
    for (int32_t still = 0; still < 50;) {
        intr78();
        if (dseg.micedx == 0 && dseg.micedy == 0) ++still;
        else still = 0;
        if (dseg.micebut & 1) {
            intr77(0);  // draw with the pointer hidden, as a paint program does
            intr41(dseg.micex, dseg.micey, 14);
            intr41(dseg.micex + 1, dseg.micey, 14);
            intr77(-1);
        }
    }
    *(int32_t *)heaplo = 0;
    return 0;
}
