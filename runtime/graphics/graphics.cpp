// The graphics screen as a whole: its state back to process start, room by
// room (and the mouse it opens, whose descriptor it gives back).
#include "graphics/graphics.h"

#include "devices/devices.h"
#include "graphics/screen/fbdev.h"
#include "graphics/screen/screen.h"
#include "graphics/screen/vsync.h"

namespace rt {

void resetgraphics() {
    resetpalette();
    resetemulation();
    fbdev::reset();
    resetmouse();
    resetframes();
}

}  // namespace rt
