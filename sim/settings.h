// Every environment setting of the simulated platform, read and parsed into
// one typed record once, at the first need (before the runtime opens
// anything): the rooms of sim/ read the record, never the environment. A
// value a setting cannot take ends the process before the program starts,
// with status 2 and a message naming the setting, the value and what it
// takes; an empty value is the same as none. The README's table lists the
// same names, and a test holds the two together.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "clock.h"
#include "sim.h"

namespace settings {

constexpr int maxredirects = 8;
constexpr size_t pathmax = 4096;

struct pathpair {
    char from[pathmax], to[pathmax];
};

struct record {
    pathpair redirects[maxredirects];  // PIRT_SIM_REDIRECT   FROM=TO[:FROM=TO...]
    int nredirects;
    uint32_t fbwidth, fbheight, fbbits;  // PIRT_SIM_FB       WIDTHxHEIGHTxBITS[bgr] (1280x720x16)
    bool fbbgr;
    sim::driver driver;  // PIRT_SIM_DRIVER     legacy, single, fixed[:PAGES], kms or kms:fbdev
    uint32_t pages;      //                     the fixed kind's
    bool card;           //                     a display card (kms), and over it
    bool cardfbdev;      //                     the kernel's emulation as /dev/fb0 (kms:fbdev), which the card sets up
    sim::vsync vsync;    // PIRT_SIM_VSYNC      instant, waits or refuses
    bool pansignored;    // PIRT_SIM_PANS       ignored: pans move nothing
    simclock::kind clock;  // PIRT_SIM_CLOCK    virtual[:EPOCH] or fast
    int64_t epoch;         //                   seconds since 1970, of the virtual clock's start
    int refusecall;        // PIRT_SIM_REFUSE   CALL:SKIP:ERRNO, the call's number in the seam's list; -1 none
    int refuseskip, refuseerr;
    const char *screenshot;  // PIRT_SIM_SCREENSHOT the picture the program left
    const char *frames;      // PIRT_SIM_FRAMES     a picture at every vertical-blank wait
    const char *view;        // PIRT_SIM_VIEW       the viewer's folder
    const char *input;       // PIRT_SIM_INPUT      the session's script
    const char *expect;      // PIRT_SIM_EXPECT     the approved pictures' folder
    const char *calls;       // PIRT_SIM_CALLS      the seam calls made, written at exit
    const char *printer;     // PIRT_SIM_PRINTER    the file /dev/usb/lp0's bytes go to
};

// The record, read at the first call (a value refused ends the process).
const record &get();

// Reads the environment again: for a test that changed it.
void reread();

// r as with no settings, then one setting's text (null or empty: unset) in
// it, as the environment's would be; false, with what the setting takes,
// for a value it cannot take. For the tests of each setting's values.
bool parse(const char *name, const char *text, record &r, const char **takes);

}  // namespace settings
