// The minimal-standard generator: seed := 48271 * seed mod (2^31 - 1), by
// Schrage's method so that nothing leaves 32 bits, with the runtime's own
// signed division (which records its remainder, as intrinsic 2 shows).
#include "arith.h"

#include "core/core.h"
#include "system/system.h"

namespace {

constexpr int32_t multiplier = 48271, modulus = 2147483647;
constexpr int32_t schrageq = 44488, schrager = 3399;  // modulus / and % multiplier
static_assert(schrageq == modulus / multiplier && schrager == modulus % multiplier);
constexpr int32_t fixedseed = 33049, zeroseed = 0x40000000;

void step() {
    pirt_divres d = sdiv(dseg.seed, schrageq);
    int32_t t = rt::wrapadd(rt::wrapmul(multiplier, d.rem), rt::wrapmul(-schrager, d.quot));
    if (t < 0) t = rt::wrapadd(t, modulus);
    dseg.seed = t;
}

}  // namespace

namespace rt {

// Bit 2 set keeps a seed from the clock from being 0.
void ranint() { dseg.seed = static_cast<int32_t>((micros() | 4) & 0x7FFFFFFF); }

}  // namespace rt

extern "C" {

int32_t intr1(int32_t range) {
    if (range == 0) {
        dseg.seed = fixedseed;
        return 0;
    }
    if (range < 0) {
        range = rt::wrapmul(range, -1);
        rt::ranint();
    }
    step();
    return sdiv(dseg.seed, range).rem;
}

void intr79(int32_t seed) { dseg.seed = seed == 0 ? zeroseed : seed; }

}  // extern "C"
