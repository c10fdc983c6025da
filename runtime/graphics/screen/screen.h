// Between the files of the graphics screen.
#pragma once

namespace rt {

void resetpalette();  // the palette copy back to all zero
void resetscreen();   // the mapping and descriptor given back, the records zero
void resetemulation();  // no emulated screen, nothing known of the real one

// Entry i of the palette copy as 0x00RRGGBB.
uint32_t paletteentry(uint32_t i);

}  // namespace rt
