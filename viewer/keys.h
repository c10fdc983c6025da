// The window's keys as a Pi program sees them.
#pragma once

#include <SDL.h>
#include <stdint.h>

#include <string>

// The bytes the Linux console sends for a key that types no text (arrows,
// function keys, Enter) or for one held with Ctrl or Alt; empty for keys
// whose text comes as text input. *typed is set when the key's text input
// is to be dropped (it is in the bytes already).
std::string consolebytes(const SDL_KeyboardEvent &k, bool *typed);

// The event device's key code of a window key, or -1 when it has none here.
int eventcode(SDL_Scancode s);

// The console's lock flags from the window's modifier state.
uint8_t lockflags(SDL_Keymod mod);
