// Keys of the window as the Pi's console and event device give them.
#include "keys.h"

#include <linux/input-event-codes.h>

namespace {

// The console's byte sequences for the keys that type no text.
struct sequence {
    SDL_Keycode key;
    const char *plain, *shifted;
};

constexpr sequence sequences[] = {
    {SDLK_RETURN, "\r", "\r"},           {SDLK_KP_ENTER, "\r", "\r"},
    {SDLK_BACKSPACE, "\x7f", "\x7f"},    {SDLK_TAB, "\t", "\t"},
    {SDLK_ESCAPE, "\x1b", "\x1b"},       {SDLK_UP, "\x1b[A", "\x1b[A"},
    {SDLK_DOWN, "\x1b[B", "\x1b[B"},     {SDLK_RIGHT, "\x1b[C", "\x1b[C"},
    {SDLK_LEFT, "\x1b[D", "\x1b[D"},     {SDLK_HOME, "\x1b[1~", "\x1b[1~"},
    {SDLK_INSERT, "\x1b[2~", "\x1b[2~"}, {SDLK_DELETE, "\x1b[3~", "\x1b[3~"},
    {SDLK_END, "\x1b[4~", "\x1b[4~"},    {SDLK_PAGEUP, "\x1b[5~", "\x1b[5~"},
    {SDLK_PAGEDOWN, "\x1b[6~", "\x1b[6~"}, {SDLK_PAUSE, "\x1b[P", "\x1b[P"},
    {SDLK_KP_5, "\x1b[G", "\x1b[G"},     {SDLK_F1, "\x1b[[A", "\x1b[25~"},
    {SDLK_F2, "\x1b[[B", "\x1b[26~"},    {SDLK_F3, "\x1b[[C", "\x1b[28~"},
    {SDLK_F4, "\x1b[[D", "\x1b[29~"},    {SDLK_F5, "\x1b[[E", "\x1b[31~"},
    {SDLK_F6, "\x1b[17~", "\x1b[32~"},   {SDLK_F7, "\x1b[18~", "\x1b[33~"},
    {SDLK_F8, "\x1b[19~", "\x1b[34~"},   {SDLK_F9, "\x1b[20~", "\x1b[20~"},
    {SDLK_F10, "\x1b[21~", "\x1b[21~"},  {SDLK_F11, "\x1b[23~", "\x1b[23~"},
};

// The window's keys that the event device reports, as its key codes.
struct code {
    SDL_Scancode scan;
    int key;
};

constexpr code codes[] = {
    {SDL_SCANCODE_LSHIFT, KEY_LEFTSHIFT}, {SDL_SCANCODE_RSHIFT, KEY_RIGHTSHIFT},
    {SDL_SCANCODE_LCTRL, KEY_LEFTCTRL},   {SDL_SCANCODE_RCTRL, KEY_RIGHTCTRL},
    {SDL_SCANCODE_LALT, KEY_LEFTALT},     {SDL_SCANCODE_RALT, KEY_RIGHTALT},
    {SDL_SCANCODE_UP, KEY_UP},            {SDL_SCANCODE_DOWN, KEY_DOWN},
    {SDL_SCANCODE_LEFT, KEY_LEFT},        {SDL_SCANCODE_RIGHT, KEY_RIGHT},
    {SDL_SCANCODE_SPACE, KEY_SPACE},      {SDL_SCANCODE_ESCAPE, KEY_ESC},
    {SDL_SCANCODE_RETURN, KEY_ENTER},     {SDL_SCANCODE_TAB, KEY_TAB},
    {SDL_SCANCODE_BACKSPACE, KEY_BACKSPACE},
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

std::string consolebytes(const SDL_KeyboardEvent &k, bool *typed) {
    *typed = false;
    bool shift = (k.keysym.mod & KMOD_SHIFT) != 0;
    for (const sequence &s : sequences)
        if (s.key == k.keysym.sym) return shift ? s.shifted : s.plain;
    // A letter or other key with Ctrl or Alt: the text input does not carry
    // it as the console does, so it is made here.
    SDL_Keycode c = k.keysym.sym;
    bool ctrl = (k.keysym.mod & KMOD_CTRL) != 0, alt = (k.keysym.mod & KMOD_ALT) != 0;
    if (c < 32 || c > 126 || (!ctrl && !alt)) return "";
    *typed = true;
    char b = static_cast<char>(c);
    if (shift && b >= 'a' && b <= 'z') b = static_cast<char>(b - 32);
    if (ctrl) b = static_cast<char>(b & 0x1F);
    return alt ? std::string("\x1b") + b : std::string(1, b);
}

int eventcode(SDL_Scancode s) {
    for (const code &c : codes)
        if (c.scan == s) return c.key;
    return -1;
}

uint8_t lockflags(SDL_Keymod mod) {
    // The console's lock flags: Scroll Lock 1, Num Lock 2, Caps Lock 4.
    return static_cast<uint8_t>(((mod & KMOD_SCROLL) ? 1 : 0) | ((mod & KMOD_NUM) ? 2 : 0) |
                                ((mod & KMOD_CAPS) ? 4 : 0));
}
