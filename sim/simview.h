// The simulated platform's side of the viewer link (viewlink.h): active when
// PIRT_SIM_VIEW names the viewer's folder.
#pragma once

#include <stdint.h>

#include "sim.h"

namespace simview {

bool on();
int screenfile();  // the screen's memory file, opened read-write; -1 when off
int openmice();    // the viewer's packets, read without blocking; -1 when off
// The screen as it now is, for the viewer.
void publish(const sim::screen &s, bool bgr);
// A wait for the vertical blank: the viewer is told, and the wait lasts
// until the next sixtieth of a second, as a display's would.
void vblank();
// The viewer's key bitmap (16 bytes) and lock flags; false when off.
bool keys(uint8_t *bitmap);
bool lockflags(uint8_t *flags);

}  // namespace simview
