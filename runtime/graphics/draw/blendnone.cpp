// No vector form of the span routines on this target (WebAssembly): start-up
// finds this record empty and takes the scalar twin.
#include "graphics/draw/blend.h"

namespace rt {

const blendspans vectorspans = {};

}  // namespace rt
