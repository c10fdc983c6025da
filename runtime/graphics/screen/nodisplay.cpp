// No display to be had: the card is another program's (a desktop's
// compositor holds it), so neither it nor /dev/fb0 over it can show a
// picture. A mode set is refused as where there is no display at all: the
// program is told, goes on drawing into the runtime's memory, and its frames
// are paced by the runtime's own clock.
#include "graphics/screen/display.h"
#include "graphics/screen/vsync.h"

namespace {

const rt::displayshape none{};  // not known: no presents are made

rt::modeanswer setmode(uint32_t, uint32_t, uint32_t) { return {false, true, true}; }
const rt::displayshape &shape() { return none; }
bool openpages() { return false; }
uint8_t *page(uint32_t) { return nullptr; }
void nothing() {}
void show(uint32_t) {}

void waitframe() {
    static rt::pacing clock;  // never waited by a driver: every wait sleeps to the tick
    rt::afterwait(clock, false, rt::monotonic(), rt::frameof(0, 0, 0));
}

void blank(bool) {}
bool palette(uint32_t, uint32_t) { return false; }

}  // namespace

namespace rt {

const displayops nodisplay = {
    .name = "none",
    .setmode = ::setmode,
    .shape = ::shape,
    .openpages = ::openpages,
    .page = ::page,
    .settle = ::nothing,
    .show = ::show,
    .endpresents = ::nothing,
    .waitframe = ::waitframe,
    .blank = ::blank,
    .palette = ::palette,
    .giveback = ::nothing,
    .rescue = ::nothing,
};

}  // namespace rt
