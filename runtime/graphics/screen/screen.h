// Between the files of the graphics screen.
#pragma once

#include <stdint.h>

namespace rt {

void resetpalette();    // the palette copy back to all zero
void resetemulation();  // no emulated screen, the display card given back, the framebuffer in use

// Entry i of the palette copy as 0x00RRGGBB.
uint32_t paletteentry(uint32_t i);

}  // namespace rt
