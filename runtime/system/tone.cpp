// The tone request: there is no sound device behind it, so it only waits,
// one tick being 54925 microseconds (an 18.2 Hz clock). The console's bell
// is a tone of two ticks.
#include "core/core.h"
#include "system.h"

namespace rt {

void tone(int32_t ticks) { spin(wrapmul(ticks, 54925)); }

}  // namespace rt

extern "C" void intr39(int32_t, int32_t ticks, int32_t) { rt::tone(ticks); }
