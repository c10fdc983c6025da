// The framebuffer as the program sees it: start-up, video modes by number or
// geometry (two pages each), the clear, the pages, the vertical-blank wait
// and blanking. Where the picture goes is one record of operations, the
// display in use (display.h), chosen at start-up and at every mode set: the
// framebuffer /dev/fb0, drawn into directly where its driver shows the mode
// asked for (fbdev.cpp), or the program's mode drawn in the runtime's memory
// and presented (emulate.cpp) on /dev/fb0's mode or on the display card.
//
// Where /dev/fb0 is missing, or is only the kernel's emulation over a display
// driver (one fixed mode, no flips, no vertical blank), the display is the
// card itself through the kernel's mode setting (kms.cpp): from start-up
// where there is no /dev/fb0, and from the first mode set where the emulation
// shows the console until then.
//
// Every write of the drawing routines stays inside the bytes mapped
// (dseg.framelen). When a mapping fails there is nothing to draw into:
// framebuf and framelen are 0 and drawing does nothing.
#include <string.h>
#include <sys/auxv.h>

#include "core/core.h"
#include "devices/devices.h"
#include "graphics/draw/blend.h"
#include "graphics/draw/clip.h"
#include "graphics/draw/depth.h"
#include "graphics/graphics.h"
#include "graphics/screen/display.h"
#include "graphics/screen/emulate.h"
#include "graphics/screen/fbdev.h"
#include "graphics/screen/kms.h"
#include "graphics/screen/modes.h"
#include "platform/platform.h"

namespace {

// What a mode set says when the driver refuses part of it.
void diagnostic(const char *said) {
    rt::text(said);
    rt::text("\n");
}

bool heldsaid;  // the person was told that another program holds the display

void saydisplayheld() {
    if (heldsaid) return;
    heldsaid = true;
    static const char said[] =
        "pirt: the display is in use by another program, a desktop: nothing this program draws can be seen. "
        "Run it from a text console (Ctrl+Alt+F2), or stop the desktop.\n";
    (void)pf::write(2, said, sizeof said - 1);
}

// The mode in the state record, and what follows it in the rooms that draw:
// the depth's rules, the font and the text window, the console's cursor
// hidden, the pointer not drawn.
void takegeometry(int32_t width, int32_t height, int32_t depth) {
    // A depth is a whole number of bytes, 0 to 56 (the bits below 8 and above
    // 56 of the number asked for are dropped), and draws as 32 above 32.
    depth &= 0x38;
    if (depth > 32) depth = 32;
    dseg.scrdepth = depth;
    rt::choosedepth();
    dseg.scrheight = height;
    dseg.scrheight2 = rt::wrapmul(2, height);
    dseg.scrwidth = width;
    dseg.fontheight = dseg.fontheight6 = rt::fontheightfor(height);
    rt::openo6(0);
    rt::cursor(false);
    dseg.mouseptron = 0;  // the pointer counts as not drawn
}

// The display from this mode set on. The start-up geometry is the text
// screen's: where /dev/fb0 showed the console, the program draws on it as at
// start-up. Any other mode goes to the display card where /dev/fb0 is
// missing or only the kernel's emulation over the card's driver, and the
// card can be had.
// Where another program holds the card (a desktop), nothing can show the
// mode: it is refused as where there is no display, and the person told
// once why and what to do.
const rt::displayops &choosedisplay(int fd) {
    bool textscreen = fd >= 0 && !rt::geometrychanged() && (!rt::kms::taken() || rt::kms::console());
    if (textscreen) return rt::fbdevdisplay;
    bool overcard = fd < 0 || rt::fbdev::overcard();
    if (rt::kms::taken() || (overcard && rt::kms::take())) return rt::carddisplay;
    if (overcard && rt::kms::held()) {
        saydisplayheld();
        return rt::nodisplay;
    }
    return rt::fbdevdisplay;
}

// The screen made ready as the display answered: drawn into or emulated,
// cleared, the mouse opened on it, the palette loaded, the picture
// presented. The driver's refusals are worth a word only when the mode is
// not shown at all: a mode the emulated screen shows has been set, as asked.
void finish(const rt::modeanswer &a) {
    bool mapped = a.direct ? dseg.framebuf != nullptr : rt::emulate(2);
    if (!(a.direct ? mapped : rt::presenting())) {
        if (a.refusedvar) diagnostic("Error setting variable information.");
        if (a.refusedfix) diagnostic("Error reading fixed information.");
        if (!mapped) diagnostic("Failed to mmap.");
    }
    intr40();
    rt::openmouse();  // the mouse again, centred on the new screen
    if (dseg.scrdepth <= 8) {
        if (!a.direct) rt::loadpalette();  // into the emulated screen's colours
        // The default palette's entry 7 (light grey) on 0: the text colour of
        // the palette depths, whatever openo6 chose.
        dseg.attrib = 7;
    }
    rt::present();
}

// Start-up on the display card (no framebuffer): its mode at 32 bits, drawn
// into the runtime's memory and presented.
void startoncard() {
    rt::usedisplay(rt::carddisplay);
    const fb_var_screeninfo &v = rt::carddisplay.shape().var;
    dseg.scrwidth = dseg.scrwidth0 = static_cast<int32_t>(v.xres);
    dseg.scrheight = dseg.scrheight0 = dseg.scrheight2 = static_cast<int32_t>(v.yres);
    dseg.scrdepth = dseg.scrdepth0 = 32;
    rt::choosedepth();
    rt::emulate(1);
}

}  // namespace

namespace rt {

void setfbp() {
    choosespans(getauxval(AT_HWCAP));  // the board's own span blends, once
    stopemulating();  // (a test's start-up again) no present while the screen is read afresh
    heldsaid = false;
    if (!fbdev::start()) {
        if (kms::take()) {
            startoncard();
            return;
        }
        if (kms::held()) saydisplayheld();
    }
    usedisplay(fbdevdisplay);
    const fb_var_screeninfo &v = fbdev::found();
    dseg.scrwidth = dseg.scrwidth0 = static_cast<int32_t>(v.xres);
    dseg.scrheight = dseg.scrheight0 = dseg.scrheight2 = static_cast<int32_t>(v.yres);
    dseg.scrdepth = dseg.scrdepth0 = static_cast<int32_t>(v.bits_per_pixel);
    choosedepth();
    if (!fbdev::drawnasfound()) {
        emulate(1);  // the screen as found, in a layout the depths do not draw
        return;
    }
    fbdev::drawinto(1);
    dseg.bytesPerLine = static_cast<int32_t>(fbdev::linelength());
    // A driver that gives no line length is taken to have the layout the
    // state record starts with (16 bits a pixel, no padding: 2560 for 1280
    // columns) whatever depth it reports; only the clear and programs that
    // walk rows by bytesPerLine read it.
    if (dseg.bytesPerLine == 0) dseg.bytesPerLine = wrapmul(2, dseg.scrwidth);
}

bool geometrychanged() {
    return dseg.scrwidth != dseg.scrwidth0 || dseg.scrheight != dseg.scrheight0 ||
           dseg.scrdepth != dseg.scrdepth0;
}

void setmode(int32_t number) {
    const videomode *m = svtbl;
    while (m->number != number && m->number != -1) ++m;
    dseg.attrib = 7;  // as a mode set of the PC's BIOS leaves it: light grey, the text colour
    conout(12);
    if (m->number == 3)
        intr84(dseg.scrwidth0, dseg.scrheight0, dseg.scrdepth0);
    else
        intr84(m->width, m->height, m->depth);
    // Modes 0 to 3 are the PC's text modes: on them the console's cursor shows.
    if (static_cast<uint32_t>(number) < 4) cursor(true);
}

}  // namespace rt

extern "C" {

// Only page 0 is cleared; each row is cut at the end of the mapping. The
// zeros are a plain fill of the board's span routines (the web's C library
// sets memory a word at a time).
void intr40(void) {
    dseg.penx = 0;
    dseg.peny = 0;
    if (dseg.framebuf == nullptr) return;
    uint64_t row = uint64_t{static_cast<uint32_t>(dseg.scrwidth)} * rt::depthnow->fbbits / 8;
    uint64_t rows = static_cast<uint32_t>(dseg.scrheight);
    if (row == static_cast<uint32_t>(dseg.bytesPerLine) && row * rows <= dseg.framelen) {
        rt::spans->bytes(dseg.framebuf, 0, static_cast<uint32_t>(row * rows));  // rows without padding: one run
        return;
    }
    uint64_t at = 0;
    for (uint32_t r = 0; r < static_cast<uint32_t>(dseg.scrheight); ++r) {
        uint64_t n = rt::mappedbytes(at, row);
        if (n == 0) break;
        rt::spans->bytes(dseg.framebuf + at, 0, static_cast<uint32_t>(n));
        at += static_cast<uint32_t>(dseg.bytesPerLine);
        if (dseg.bytesPerLine <= 0) break;
    }
}

void intr84(int32_t width, int32_t height, int32_t depth) {
    rt::stopemulating();  // no present while the screen changes under it
    rt::fbdev::release();
    takegeometry(width, height, depth);
    int fd = rt::fbdev::reopen();
    dseg.palfbfd = fd;
    uint32_t w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height), bits = rt::depthnow->fbbits;
    const rt::displayops &d = choosedisplay(fd);
    if (&d != &rt::display()) rt::display().giveback();  // the card's back to the console at its own mode
    rt::usedisplay(d);
    rt::modeanswer a = d.setmode(w, h, bits);
    uint32_t pan[8] = {w, h, w, h, 0, 0, static_cast<uint32_t>(dseg.scrdepth), 0};
    memcpy(&dseg.xres, pan, sizeof pan);
    finish(a);
}

void intr45(int32_t number) { rt::setmode(number); }

uint8_t *intr97(void) { return reinterpret_cast<uint8_t *>(&dseg.scrwidth); }

// A frame is done: an emulated screen presents it.
void intr98(void) { rt::frame(); }

void intr99(int32_t page) {
    dseg.yoff = (static_cast<uint32_t>(page) & 1) * dseg.yres;
    rt::showpage(static_cast<uint32_t>(page) & 1);
}

void xintr105(int32_t blank) { rt::blank(blank != 0); }

}  // extern "C"

static_assert(offsetof(fb_var_screeninfo, grayscale) == 28, "the pan record is the head of it");
