// Keys of the window as the Pi's console and event device give them.
#include "keys.h"

#include <linux/input-event-codes.h>

#include "keymap.h"

namespace {

// The window's keys that the event device reports, as its key codes.
struct code {
    SDL_Scancode scan;
    // Every value used in the table is below 128, the limit keystate() sets before it records a
    // key as one bit of the key state.
    int key;
};

// Scancodes name a key's position, not the letter the layout puts there, so KEY_A stands for the
// same place on any layout. F12 has no entry: the viewer takes it to change the scale, and so it
// never enters the key state.
constexpr code codes[] = {
    {SDL_SCANCODE_LSHIFT, KEY_LEFTSHIFT}, {SDL_SCANCODE_RSHIFT, KEY_RIGHTSHIFT},
    {SDL_SCANCODE_LCTRL, KEY_LEFTCTRL},   {SDL_SCANCODE_RCTRL, KEY_RIGHTCTRL},
    {SDL_SCANCODE_LALT, KEY_LEFTALT},     {SDL_SCANCODE_RALT, KEY_RIGHTALT},
    {SDL_SCANCODE_UP, KEY_UP},            {SDL_SCANCODE_DOWN, KEY_DOWN},
    {SDL_SCANCODE_LEFT, KEY_LEFT},        {SDL_SCANCODE_RIGHT, KEY_RIGHT},
    {SDL_SCANCODE_SPACE, KEY_SPACE},      {SDL_SCANCODE_ESCAPE, KEY_ESC},
    {SDL_SCANCODE_RETURN, KEY_ENTER},     {SDL_SCANCODE_TAB, KEY_TAB},
    {SDL_SCANCODE_BACKSPACE, KEY_BACKSPACE}, {SDL_SCANCODE_KP_ENTER, KEY_KPENTER},
    {SDL_SCANCODE_HOME, KEY_HOME},        {SDL_SCANCODE_END, KEY_END},
    {SDL_SCANCODE_INSERT, KEY_INSERT},    {SDL_SCANCODE_DELETE, KEY_DELETE},
    {SDL_SCANCODE_PAGEUP, KEY_PAGEUP},    {SDL_SCANCODE_PAGEDOWN, KEY_PAGEDOWN},
    {SDL_SCANCODE_PAUSE, KEY_PAUSE},      {SDL_SCANCODE_KP_5, KEY_KP5},
    {SDL_SCANCODE_CAPSLOCK, KEY_CAPSLOCK}, {SDL_SCANCODE_NUMLOCKCLEAR, KEY_NUMLOCK},
    {SDL_SCANCODE_SCROLLLOCK, KEY_SCROLLLOCK},
    {SDL_SCANCODE_F1, KEY_F1}, {SDL_SCANCODE_F2, KEY_F2}, {SDL_SCANCODE_F3, KEY_F3}, {SDL_SCANCODE_F4, KEY_F4},
    {SDL_SCANCODE_F5, KEY_F5}, {SDL_SCANCODE_F6, KEY_F6}, {SDL_SCANCODE_F7, KEY_F7}, {SDL_SCANCODE_F8, KEY_F8},
    {SDL_SCANCODE_F9, KEY_F9}, {SDL_SCANCODE_F10, KEY_F10}, {SDL_SCANCODE_F11, KEY_F11},
    {SDL_SCANCODE_A, KEY_A}, {SDL_SCANCODE_B, KEY_B}, {SDL_SCANCODE_C, KEY_C}, {SDL_SCANCODE_D, KEY_D},
    {SDL_SCANCODE_E, KEY_E}, {SDL_SCANCODE_F, KEY_F}, {SDL_SCANCODE_G, KEY_G}, {SDL_SCANCODE_H, KEY_H},
    {SDL_SCANCODE_I, KEY_I}, {SDL_SCANCODE_J, KEY_J}, {SDL_SCANCODE_K, KEY_K}, {SDL_SCANCODE_L, KEY_L},
    {SDL_SCANCODE_M, KEY_M}, {SDL_SCANCODE_N, KEY_N}, {SDL_SCANCODE_O, KEY_O}, {SDL_SCANCODE_P, KEY_P},
    {SDL_SCANCODE_Q, KEY_Q}, {SDL_SCANCODE_R, KEY_R}, {SDL_SCANCODE_S, KEY_S}, {SDL_SCANCODE_T, KEY_T},
    {SDL_SCANCODE_U, KEY_U}, {SDL_SCANCODE_V, KEY_V}, {SDL_SCANCODE_W, KEY_W}, {SDL_SCANCODE_X, KEY_X},
    {SDL_SCANCODE_Y, KEY_Y}, {SDL_SCANCODE_Z, KEY_Z},
    {SDL_SCANCODE_1, KEY_1}, {SDL_SCANCODE_2, KEY_2}, {SDL_SCANCODE_3, KEY_3}, {SDL_SCANCODE_4, KEY_4},
    {SDL_SCANCODE_5, KEY_5}, {SDL_SCANCODE_6, KEY_6}, {SDL_SCANCODE_7, KEY_7}, {SDL_SCANCODE_8, KEY_8},
    {SDL_SCANCODE_9, KEY_9}, {SDL_SCANCODE_0, KEY_0},
};

}  // namespace

// Tries the fixed console keys first, then makes bytes for Ctrl or Alt combinations, and otherwise
// returns nothing, so that the text event supplies the character. The caller keeps *typed to
// decide whether to drop the next text event.
std::string consolebytes(const SDL_KeyboardEvent &k, bool *typed) {
    *typed = false;
    bool shift = (k.keysym.mod & KMOD_SHIFT) != 0;
    // Only Shift chooses between the two forms here; Ctrl and Alt make no difference to these
    // keys.
    if (const keymap::consolekey *key = keymap::consolekeyof(eventcode(k.keysym.scancode)))
        return shift ? key->shifted : key->plain;
    // A letter or other key with Ctrl or Alt: the text input does not carry
    // it as the console does, so it is made here.
    SDL_Keycode c = k.keysym.sym;
    bool ctrl = (k.keysym.mod & KMOD_CTRL) != 0, alt = (k.keysym.mod & KMOD_ALT) != 0;
    // SDL gives keys without a character codes far above 126, so the range keeps those out as well
    // as non-ASCII letters.
    if (c < 32 || c > 126 || (!ctrl && !alt)) return "";
    *typed = true;
    char b = static_cast<char>(c);
    // The keycode ignores Shift, so a letter is raised here: 'a' (97) becomes 'A' (65).
    if (shift && b >= 'a' && b <= 'z') b = static_cast<char>(b - 32);
    // Keeps the low five bits: Ctrl+C turns 0x63 into 3, with or without Shift.
    if (ctrl) b = static_cast<char>(b & 0x1F);
    // Alt puts an escape byte in front. Ctrl+Space gives a zero byte, which the counted string
    // keeps.
    return alt ? std::string("\x1b") + b : std::string(1, b);
}

int eventcode(SDL_Scancode s) {
    for (const code &c : codes)
        if (c.scan == s) return c.key;
    return -1;
}

// Each lock has its own bit, so they add up: Num Lock with Caps Lock gives 6.
uint8_t lockflags(SDL_Keymod mod) {
    // The console's lock flags: Scroll Lock 1, Num Lock 2, Caps Lock 4.
    return static_cast<uint8_t>(((mod & KMOD_SCROLL) ? 1 : 0) | ((mod & KMOD_NUM) ? 2 : 0) |
                                ((mod & KMOD_CAPS) ? 4 : 0));
}
