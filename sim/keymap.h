// The keys that type no text, as the Pi's console sends them (its standard
// keymap) and as a program reads them with intrinsic 89: the viewer types
// these bytes for its window's keys, and a test holds every row to what the
// runtime's decoder makes of them, so that the two cannot drift apart.
#pragma once

#include <linux/input-event-codes.h>
#include <stdint.h>

namespace keymap {

struct consolekey {
    int code;                        // the kernel's key code (what the event device reports)
    const char *plain, *shifted;     // the console's bytes, without and with Shift
    int32_t readplain, readshifted;  // what intrinsic 89 gives for them: a byte, or minus a scan code
};

// Pause is read by intrinsic 89 as a hold until the next key (0, with the
// key dropped); F11 has no PC scan code the decoder knows, so it reads as 0.
constexpr consolekey consolekeys[] = {
    // code         plain       shifted     read    shifted
    {KEY_ENTER,     "\r",       "\r",       13,     13},
    {KEY_KPENTER,   "\r",       "\r",       13,     13},
    {KEY_BACKSPACE, "\x7f",     "\x7f",     8,      8},
    {KEY_TAB,       "\t",       "\t",       9,      9},
    {KEY_ESC,       "\x1b",     "\x1b",     27,     27},
    {KEY_UP,        "\x1b[A",   "\x1b[A",   -72,    -72},
    {KEY_DOWN,      "\x1b[B",   "\x1b[B",   -80,    -80},
    {KEY_RIGHT,     "\x1b[C",   "\x1b[C",   -77,    -77},
    {KEY_LEFT,      "\x1b[D",   "\x1b[D",   -75,    -75},
    {KEY_HOME,      "\x1b[1~",  "\x1b[1~",  -71,    -71},
    {KEY_INSERT,    "\x1b[2~",  "\x1b[2~",  -82,    -82},
    {KEY_DELETE,    "\x1b[3~",  "\x1b[3~",  -83,    -83},
    {KEY_END,       "\x1b[4~",  "\x1b[4~",  -79,    -79},
    {KEY_PAGEUP,    "\x1b[5~",  "\x1b[5~",  -73,    -73},
    {KEY_PAGEDOWN,  "\x1b[6~",  "\x1b[6~",  -81,    -81},
    {KEY_PAUSE,     "\x1b[P",   "\x1b[P",   0,      0},
    {KEY_KP5,       "\x1b[G",   "\x1b[G",   -76,    -76},
    {KEY_F1,        "\x1b[[A",  "\x1b[25~", -59,    -84},
    {KEY_F2,        "\x1b[[B",  "\x1b[26~", -60,    -85},
    {KEY_F3,        "\x1b[[C",  "\x1b[28~", -61,    -86},
    {KEY_F4,        "\x1b[[D",  "\x1b[29~", -62,    -87},
    {KEY_F5,        "\x1b[[E",  "\x1b[31~", -63,    -88},
    {KEY_F6,        "\x1b[17~", "\x1b[32~", -64,    -89},
    {KEY_F7,        "\x1b[18~", "\x1b[33~", -65,    -90},
    {KEY_F8,        "\x1b[19~", "\x1b[34~", -66,    -91},
    {KEY_F9,        "\x1b[20~", "\x1b[20~", -67,    -67},
    {KEY_F10,       "\x1b[21~", "\x1b[21~", -68,    -68},
    {KEY_F11,       "\x1b[23~", "\x1b[23~", 0,      0},
};

// The row of a kernel key code, or null.
inline const consolekey *consolekeyof(int code) {
    for (const consolekey &k : consolekeys)
        if (k.code == code) return &k;
    return nullptr;
}

}  // namespace keymap
