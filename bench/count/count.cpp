// The drawing paths whose ARM instructions bench/count/count.py counts
// under the user-mode emulator: REPS repetitions of one path, after the same
// set-up; the difference between two counts of different REPS is the
// path's own cost, start-up and set-up cancelled out. The paths are the
// rows of the benchmark's ARM table, each drawn as a compiled program draws
// it, through the intrinsics.
//
// usage: pirtcount PATH REPS [scalar]
//   scalar: the span blends' scalar form, as on a board without NEON
#include <pirt.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>

#include <vector>

#include "graphics/draw/blend.h"
#include "platform/platform.h"
#include "sim.h"

namespace {

// A fill of 640 x 480: its 480 horizontal lines.
void fill(int32_t colour) {
    for (int32_t y = 0; y < 480; ++y) {
        intr43(0, y);
        intr42(639, y, colour);
    }
}

std::vector<uint8_t> image(640 * 480 * 4, 0x5A);

// The same 1000 lines, from a fixed walk over the screen.
void lines() {
    uint32_t s = 12345;
    for (int i = 0; i < 1000; ++i) {
        s = s * 1103515245 + 12345;
        intr43(int32_t(s >> 8 & 1023), int32_t(s >> 20 & 511));
        s = s * 1103515245 + 12345;
        intr42(int32_t(s >> 8 & 1023), int32_t(s >> 20 & 511), 0x1234);
    }
}

// 1280 points spread over the screen, stepped without a division (whose
// cost would be counted as the plot's); f(x, y) at each.
template <class F>
void eachpoint(long r, F f) {
    int32_t x = 0, y = int32_t(r % 720);
    for (int i = 0; i < 1280; ++i) {
        f(x, y);
        x += 37;
        if (x >= 1280) x -= 1280;
        y += 13;
        if (y >= 720) y -= 720;
    }
}

void plots(int32_t colour, long r) {
    eachpoint(r, [colour](int32_t x, int32_t y) { intr41(x, y, colour); });
}

// The plain C twin of plots(): the same points, each a bounds-checked
// store of a halfword into the mapping.
void storedplots(long r) {
    uint16_t *const screen = reinterpret_cast<uint16_t *>(dseg.framebuf);
    const uint32_t w = uint32_t(dseg.scrwidth), h = uint32_t(dseg.scrheight2);
    eachpoint(r, [=](int32_t x, int32_t y) {
        if (uint32_t(x) < w && uint32_t(y) < h) screen[uint32_t(y) * w + uint32_t(x)] = 0x1234;
    });
}

// The same points' stepping alone, for the count to take off the plots'.
void steps(long r) {
    eachpoint(r, [](int32_t x, int32_t y) { asm volatile("" : : "r"(x), "r"(y)); });  // made, not used
}

struct path {
    const char *name;
    int32_t width, height, depth;
    void (*step)(long r);
};

const path paths[] = {
    {"scroll32", 1280, 720, 32, [](long) { intr43(0, 44 * 16); intr8(6, 10); }},
    {"line32", 1280, 720, 32, [](long r) { intr43(0, int32_t(r % 720)); intr42(1279, int32_t(r % 720), int32_t(0x80123456)); }},
    {"fill8", 640, 480, 8, [](long r) { fill(int32_t(r % 200 + 1)); }},
    {"fill16", 640, 480, 16, [](long r) { fill(int32_t(0x1234 + r)); }},
    {"fill32", 640, 480, 32, [](long r) { fill(int32_t(0xFF123456 + r)); }},
    {"image16", 640, 480, 16, [](long) { intr81(0, 0, 640, 480, image.data()); }},
    {"image32", 640, 480, 32, [](long) { intr81(0, 0, 640, 480, image.data()); }},
    {"lines16", 1024, 512, 16, [](long) { lines(); }},
    {"plot16", 1280, 720, 16, [](long r) { plots(0x1234, r); }},
    {"plot32", 1280, 720, 32, [](long r) { plots(int32_t(0x80123456), r); }},
    {"plot16-c", 1280, 720, 16, [](long r) { storedplots(r); }},
    {"steps", 1280, 720, 16, [](long r) { steps(r); }},
    {"char16", 1280, 720, 16, [](long r) {
         intr43(0, int32_t(r % 45) * 16);
         for (int32_t c = 0; c < 40; ++c) intr8(6, 32 + c % 95);
     }},
    {"present16", 640, 480, 16, [](long r) {
         // Every row changed since the last present, as in a game's frame.
         for (int32_t y = 0; y < 480; ++y) dseg.framebuf[y * 1280] = uint8_t(r);
         intr98();
     }},
};

// Before the runtime starts (the simulated platform reads its settings at
// its first use): the display is a 1920 x 1080 x 32 monitor, on which the
// present's path emulates its smaller mode at scale 2.
__attribute__((constructor)) void beforestart() { setenv("PIRT_SIM_FB", "1920x1080x32", 1); }

}  // namespace

extern "C" int32_t progrm(void) {
    if (dseg.argc < 3) {
        fprintf(stderr, "usage: pirtcount PATH REPS [scalar]\n");
        return 2;
    }
    const char *name = dseg.argv[1];
    long reps = atol(dseg.argv[2]);
    if (dseg.argc > 3 && strcmp(dseg.argv[3], "scalar") == 0) rt::choosespans(0);
    const path *p = nullptr;
    for (const path &q : paths)
        if (strcmp(q.name, name) == 0) p = &q;
    if (p == nullptr) {
        fprintf(stderr, "pirtcount: no path %s\n", name);
        return 2;
    }
    // The present's path: a 640 x 480 x 16 page emulated on a fixed 1920 x
    // 1080 x 32 display, at scale 2; its timer off, so only the presents
    // asked for count.
    if (strncmp(name, "present", 7) == 0) sim::driverkind(sim::driver::fixed, 2);
    intr84(p->width, p->height, p->depth);
    struct itimerval off = {};
    pf::setitimer(ITIMER_REAL, &off);
    intr69(p->depth == 32 ? int32_t(0xFFAAAAAA) : 7);
    for (long r = 0; r < reps; ++r) p->step(r);
    intr45(3);
    return 0;
}
