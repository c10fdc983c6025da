/* Echoes the command line, which every run finds in device 8, to the
 * console: the program of the README, in C. The smallest whole program:
 * link it with libpirt.a and it has a main. */
#include <pirt.h>

int32_t progrm(void) {                 /* echo the command line */
    for (int32_t c = intr7(8); c != 26; c = intr7(8)) intr8(0, c == 13 ? 10 : c);
    *(int32_t *)heaplo = 0;            /* the result cell: the exit status */
    return 0;
}
