// The simulated platform: a second implementation of the operating-system
// seam, linked instead of the forwarding one into tests and desktop builds.
// It serves the Pi's device paths from memory and passes every other path
// and descriptor to the real system, recording each read and write. These
// are its controls, for tests; a desktop run takes its settings from the
// environment (settings.h lists them).
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>
#include <time.h>

namespace sim {

// Back to the start: no redirects, no records, no devices present.
void reset();

// Opens of the path `from` open `to` instead. At most 8 redirects.
void redirect(const char *from, const char *to);

// Every read and write through the seam, in order.
struct call {
    int fd;
    char op;         // 'r' or 'w'
    size_t size;     // bytes asked for
    ssize_t result;  // what the call returned
};
size_t ncalls();
const call &calls(size_t i);
// How many calls of op were made on fd, and with how many bytes asked in all.
size_t count(int fd, char op);

// Every call of the seam by its name in runtime/platform/calls.h ("open",
// "write", "ioctl", "fork", ...). made() counts the calls since reset;
// refuse() lets `skip` calls of one through, then makes the next `times`
// fail with errno err (open,
// mmap and the rest return what the system call returns on failure).
size_t made(const char *call);
void refuse(const char *call, int err, int times = 1, int skip = 0);

// True for a descriptor the simulated platform keeps for itself (the
// screen's memory, the printer's, the event device's, the mouse's pipe),
// which a harness cleaning up after a run must leave alone.
bool holds(int fd);

// The next `times` ioctl calls with this request, after `skip` of them have
// gone through, fail with errno err.
void refuserequest(unsigned long request, int err, int times, int skip = 0);

// From now on every write takes at most `most` bytes of those it is given
// (0: all), as pipes, terminals and slow devices do.
void shortwrites(size_t most);

// How the framebuffer's vertical-blank wait behaves, as real drivers do:
// waits (the old firmware's: to the next tick of a 60 Hz clock), refuses
// (ENOTTY: the kernel's PL111 and simpledrm drivers, small panels) or
// instant (returns at once: DRM's emulation). The default is instant, but
// with a viewer, whose window the simulated display is, it waits.
enum class vsync { waits, refuses, instant };
// Pans answered with success that move nothing, as some display drivers
// (bochs-drm) do.
void ignorepans(bool on);
void vsyncs(vsync kind);
// The last sleep asked of the seam (clock_nanosleep), as it was asked: for
// a test of the deadlines a pacing keeps.
struct sleepasked {
    clockid_t clock;
    int flags;
    timespec until;
};
const sleepasked &lastsleep();

// The printer /dev/usb/lp0: absent, or present and accepting at most
// `capacity` bytes in all (a write beyond that fails).
void printer(bool present, size_t capacity = SIZE_MAX);
// The bytes the printer received.
size_t printed(uint8_t *buf, size_t max);

// The key-state sources: the lock flags answered to KDGKBLED on standard
// input, and the event device /dev/input/event0 with its key bitmap.
void lockflags(uint8_t flags);
// A press of a lock key (the kernel's KEY_CAPSLOCK, KEY_NUMLOCK,
// KEY_SCROLLLOCK) toggles its lock, as on a keyboard; other keys do nothing.
void presslock(int code);
void eventdevice(bool present);
// The keyboard moved to /dev/input/event<n>: n event devices of another
// kind (power buttons: no keyboard keys) come first, 0 to 4.
void inputsbefore(int n);
void keydown(int code, bool down);

// The mouse /dev/input/mice: absent (after reset), or present with a queue
// that a test fills; the runtime's reads never wait and take what is there,
// 3 bytes a packet. A redirect of /dev/input/mice to a file of packets does
// the same for a desktop run.
void mouse(bool present);
// False, with nothing queued, when the queue is full (a program that reads
// no mouse); up to 3 bytes go in whole or not at all.
bool mousebytes(const uint8_t *bytes, size_t n);
void mousepacket(uint8_t buttons, uint8_t dx, uint8_t dy);

// The clock (clock.h): as the settings say after reset, or from here on
// the virtual clock, whose first reading of the time of day is the one
// given and each reading after it step microseconds later; sleeps and
// frames move it too, so that waits end without real time passing.
void clock(int64_t seconds, int32_t micros, int32_t step);

// The framebuffer /dev/fb0: present with the given start-up geometry (the
// default after reset is 1280 x 720 at 16 bits), or absent. A line length
// of 0 means width times bytes per pixel; a larger one pads every row, also
// after the program changes the geometry. 24 bits are 3 bytes a pixel.
void framebuffer(uint32_t width, uint32_t height, uint32_t bits, uint32_t linelength = 0);
void noframebuffer();

// The kinds of driver a Pi has:
// - legacy: the firmware's framebuffer, which applies every geometry it
//   offers (those of the mode table, and the start-up one) with one page or
//   two (the default);
// - single: the same, but it keeps a single page: a virtual height of two
//   pages is answered with one;
// - fixed: the kernel's emulation over a modern display driver: the start-up
//   mode only, with `pages` pages; any other size refused (EINVAL), another
//   depth answered 0 and not applied, no palette, pan refused beyond the
//   virtual height; an offset in a request becomes the one it reports while
//   the display stays where the last pan put it, and a pan to the offset it
//   reports moves nothing; its id ends in "drmfb".
enum class driver { legacy, single, fixed };
void driverkind(driver kind, uint32_t pages = 1);
// The fixed kind as measured on a real kernel: a smaller size is answered
// with success and reported back, as a window onto its own mode, while the
// display keeps that mode.
void windowed(bool on);
// Blue in the high byte of 24 and 32-bit pixels instead of red.
void bgr(bool on);

// The display's own card, /dev/dri/card0 (PIRT_SIM_DRIVER=kms, or
// kms:fbdev): one connected output in the start-up geometry (32 bits), a CRTC
// and dumb buffers, whose shown picture is the screen's (fb(), visible(),
// the pictures of the settings). fbdev keeps /dev/fb0 as the kernel's
// emulation over the card (the fixed kind, two pages), its console on the
// CRTC; without it there is no /dev/fb0 and the CRTC is off. The
// vertical-blank wait answers as the vsync kind says, refuses as emulators'
// drivers do (EOPNOTSUPP); the pictures a wait makes are taken there.
void kms(bool on, bool fbdev = false);
// Cards without a display (render-only: they refuse every request) before
// the display's, which is then /dev/dri/card<n>.
void kmscards(int renderonly);
// Flip events: at once with no vertical-blank counter, a second flip taken
// while one is pending (emulators); late: at the next sixtieth with the
// counter, a second flip refused with EBUSY (a display); never: none, and
// every flip after the first refused with EBUSY.
enum class flips { atonce, late, never };
void kmsflips(flips kind);
void kmsmaster(bool taken);    // another process holds master
void kmssteal();               // another process takes master from the runtime (kmsmaster(false) gives it back)
// The output's state: 1 connected (after reset), 2 nothing plugged in, 3
// unknown (an HDMI port without hot-plug detection: its modes still listed).
void kmsconnection(uint32_t state);
// The console shows terminal vt (1, the program's, at start); leaving it
// gives the CRTC to the console's picture where the emulation has one.
void vtswitch(uint32_t vt);
struct kmsrecord {
    bool master;       // the runtime holds master
    bool taken;        // a buffer of the runtime's was shown
    bool restored;     // the console's framebuffer set back on the CRTC
    bool crtcon;
    uint32_t shownfb;  // the framebuffer the CRTC shows
    uint32_t buffers;  // dumb buffers not freed
    uint32_t opens;    // opens of the display's card
    uint32_t flips, busy, events, setcrtcs, dirties;
    uint32_t whileaway;  // flips and mode sets while the console showed another terminal
};
const kmsrecord &kmsstate();

struct screen {
    uint32_t xres, yres, xvres, yvres, bits, linelength, yoffset;
    bool blanked;
    uint32_t vsyncs;         // vertical-blank waits answered
    uint32_t cmapwrites;     // colour-map requests answered
    uint16_t red[256], green[256], blue[256];  // the palette registers
};
const screen &fb();
// Drivers that answer the fixed-information request with a line length of
// 0, or refuse it.
void fbfixed(bool zeroline, bool refused);

// The visible page as 0xRRGGBB values, row by row (through the palette at 8
// bits per pixel); and the same written to a PNG file. False when no screen.
bool visible(uint32_t *pixels, size_t max);
bool screenshot(const char *path);

// The screen's whole memory, grown to at least `bytes`, mapped for a test to
// look at or to put guard bytes beyond what the runtime maps; null when no
// screen. Valid until the next call or reset.
uint8_t *screenmemory(size_t bytes);

}  // namespace sim
