// Between the files of the graphics screen.
#pragma once

namespace rt {

void resetpalette();  // the palette copy back to all zero
void resetscreen();   // the mapping and descriptor given back, the records zero
void resetmouse();    // the mouse's descriptor given back

}  // namespace rt
