// A program whose every outcome depends on time and input: three random
// numbers (seeded from the clock at the run's start), the date, a line read
// from the console, then 40 frames in which it moves the mouse pointer and
// draws where it is, and writes the key state at frame 20. Under the virtual
// clock with the same script, two runs must give the same bytes and shots.
#include <pirt.h>

extern "C" int32_t progrm(void) {
    int32_t began = intr82();
    for (int i = 0; i < 3; ++i) {
        intr11(0, intr1(1000000));
        intr8(0, ' ');
    }
    const uint8_t *date = intr95();
    intr11(0, 1900 + date[0]);
    intr8(0, '-');
    intr11(0, date[1]);
    intr8(0, '-');
    intr11(0, date[2]);
    intr9(0);
    for (int32_t c = intr7(0); c != 13 && c != 26; c = intr7(0)) intr8(0, c);
    intr9(0);
    intr84(160, 120, 16);
    intr77(1);
    for (int32_t frame = 1; frame <= 40; ++frame) {
        intr78();
        int32_t *mouse = intr86();
        intr41(mouse[0], mouse[1], mouse[2] ? 0xF800 : 0x07E0);
        if (frame == 20) {
            intr104(8);
            intr27(0, intr93());
            intr9(0);
        }
        intr98();
    }
    intr77(0);
    intr11(0, (intr82() - began) / 1000);  // the milliseconds the session took
    intr9(0);
    *(int32_t *)heaplo = 0;
    return 0;
}
