// The graphics screen as a whole: its state back to process start, room by
// room (and the mouse it opens, whose descriptor it gives back).
#include "graphics/graphics.h"

#include "devices/devices.h"
#include "graphics/screen/screen.h"
#include "graphics/screen/vsync.h"

namespace rt {

void resetgraphics() {
    resetpalette();
    resetemulation();
    resetscreen();
    resetmouse();
    resetframes();
}

}  // namespace rt
