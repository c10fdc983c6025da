// The program whose ARM instructions bench/run.sh --armhf --count counts
// under the user-mode emulator: REPS repetitions of one drawing path,
// after the same set-up; the difference between two counts of different
// REPS is the path's own cost, start-up and set-up cancelled out.
//
// usage: pirtcount PATH REPS [scalar]
//   PATH: scroll32 (one scroll of a 1280 x 720 text window at depth 32),
//         line32 (one 1280-pixel line of a translucent colour at 32),
//         plot32 (1280 plots of a translucent colour at 32), plot16 (1280
//         plots at 16), char16 (160 characters of device 6 at 16)
//   scalar: the span blends' scalar form, as on a board without NEON
#include <pirt.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "graphics/draw/blend.h"

extern "C" int32_t progrm(void) {
    if (dseg.argc < 3) {
        fprintf(stderr, "usage: pirtcount PATH REPS [scalar]\n");
        return 2;
    }
    const char *path = dseg.argv[1];
    long reps = atol(dseg.argv[2]);
    if (dseg.argc > 3 && strcmp(dseg.argv[3], "scalar") == 0) rt::choosespans(0);
    int32_t depth = strstr(path, "32") != nullptr ? 32 : 16;
    intr84(1280, 720, depth);
    intr69(depth == 32 ? int32_t(0xFFAAAAAA) : 7);
    for (long r = 0; r < reps; ++r) {
        if (strcmp(path, "scroll32") == 0) {
            intr43(0, 44 * 16);
            intr8(6, 10);
        } else if (strcmp(path, "line32") == 0) {
            intr43(0, int32_t(r % 720));
            intr42(1279, int32_t(r % 720), int32_t(0x80123456));
        } else if (strcmp(path, "plot32") == 0 || strcmp(path, "plot16") == 0) {
            int32_t colour = depth == 32 ? int32_t(0x80123456) : 0x1234;
            for (int32_t x = 0; x < 1280; ++x) intr41(x, int32_t(r % 720), colour);
        } else if (strcmp(path, "char16") == 0) {
            intr43(0, int32_t(r % 45) * 16);
            for (int32_t c = 0; c < 160; ++c) intr8(6, 32 + c % 95);
        } else {
            fprintf(stderr, "pirtcount: no path %s\n", path);
            return 2;
        }
    }
    intr45(3);
    return 0;
}
