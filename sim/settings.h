// Every environment setting of the simulated platform, read into one record
// once, at the first need (before the runtime opens anything): the rooms of
// sim/ read the record, never the environment. The README's table lists the
// same names, and a test holds the two together.
#pragma once

namespace settings {

struct record {
    const char *redirect;    // PIRT_SIM_REDIRECT   FROM=TO[:FROM=TO...]
    const char *fb;          // PIRT_SIM_FB         WIDTHxHEIGHTxBITS[bgr]
    const char *driver;      // PIRT_SIM_DRIVER     legacy, single, fixed[:PAGES], kms or kms:fbdev
    const char *vsync;       // PIRT_SIM_VSYNC      instant, waits or refuses
    const char *pans;        // PIRT_SIM_PANS       ignored: pans move nothing
    const char *screenshot;  // PIRT_SIM_SCREENSHOT the picture the program left
    const char *frames;      // PIRT_SIM_FRAMES     a picture at every vertical-blank wait
    const char *view;        // PIRT_SIM_VIEW       the viewer's folder
    const char *clock;       // PIRT_SIM_CLOCK      virtual[:EPOCH] or fast
    const char *input;       // PIRT_SIM_INPUT      the session's script
    const char *expect;      // PIRT_SIM_EXPECT     the approved pictures' folder
    const char *calls;       // PIRT_SIM_CALLS      the seam calls made, written at exit
    const char *refuse;      // PIRT_SIM_REFUSE     CALL:SKIP:ERRNO
    const char *printer;     // PIRT_SIM_PRINTER    the file /dev/usb/lp0's bytes go to
};

// The record, read at the first call.
const record &get();

// Reads the environment again: for a test that changed it.
void reread();

// The names, for the test that holds them to the documents.
extern const char *const names[];
extern const int count;

}  // namespace settings
