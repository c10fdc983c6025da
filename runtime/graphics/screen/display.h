// The real screen: where the picture goes. Two kinds of display stand behind
// one record of operations each, as a driver's operations are one record in
// the kernel's framebuffer core: the framebuffer device /dev/fb0 (fbdev.cpp),
// and the display card driven through the kernel's mode setting (kms.cpp).
// The mode set chooses the record once (framebuffer.cpp) and everything after
// it calls through the one in use: the intrinsics' waits, pages and blanking,
// the palette, the present engine (emulate.cpp, which sits over the record as
// the kernel's deferred I/O sits over a driver's operations) and both ways
// out of the process. Between the files of the graphics screen.
#pragma once

#include <linux/fb.h>
#include <stdint.h>

namespace rt {

// A display as the present engine sees it.
struct displayshape {
    fb_var_screeninfo var;  // the mode it keeps: size, pixel layout, pages (yres_virtual)
    uint32_t line;          // bytes a row
    uint32_t bytes;         // bytes a pixel
    uint32_t pages;         // 1 or 2: a display that ignores pans has one
    uint32_t showing;       // the page it shows
    bool pseudo;            // a palette of its own: indexes are stored as they are
    bool known;             // whole pixels of whole rows: presents can be made on it
    bool uncached;          // its memory is never read (a Pi's display buffers are uncached)
    bool away;              // the console shows another terminal: nothing reaches the display
};

// What a display made of a mode the program asked for: drawn into directly
// (dseg.framebuf is then its memory), or kept as it is and presented on; and
// what it refused, worth a word where the mode cannot be shown at all.
struct modeanswer {
    bool direct;
    bool refusedvar;  // "Error setting variable information."
    bool refusedfix;  // "Error reading fixed information."
};

struct displayops {
    const char *name;
    // The program's mode (dseg's geometry, fbbits bits a pixel) asked of it.
    modeanswer (*setmode)(uint32_t width, uint32_t height, uint32_t bits);
    const displayshape &(*shape)();
    // Ready for presents: its pages mapped (their first byte for page(i));
    // false where they cannot be.
    bool (*openpages)();
    uint8_t *(*page)(uint32_t i);  // null where it is not mapped
    void (*settle)();              // returns once the page not shown may be written
    // Its page i shown: the program's page where the program draws into the
    // display, else a page the engine presented into.
    void (*show)(uint32_t i);
    void (*endpresents)();  // presents stop: the display back on the page it was found on
    void (*waitframe)();    // the vertical-blank wait, paced whatever the driver does
    void (*blank)(bool on);
    // Entries of the palette copy into its own colour registers; false where
    // it has none or refused them.
    bool (*palette)(uint32_t first, uint32_t count);
    void (*giveback)();  // the console gets the display back as it was found
    void (*rescue)();    // the same from a fatal signal's handler: system calls only
};

extern const displayops fbdevdisplay;  // /dev/fb0
extern const displayops carddisplay;   // the display card
extern const displayops nodisplay;     // none to be had: another program holds the card

// The record in use: the framebuffer's at process start.
const displayops &display();
void usedisplay(const displayops &d);

}  // namespace rt
