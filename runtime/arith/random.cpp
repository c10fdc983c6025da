// The minimal-standard generator: seed := 48271 * seed mod (2^31 - 1), by
// Schrage's method so that nothing leaves 32 bits, with the runtime's own
// signed division (which records its remainder, as intrinsic 2 shows). The
// seeds of normal use take a shorter way to the same numbers.
#include "arith.h"

#include "core/core.h"
#include "system/system.h"

namespace {

constexpr int32_t multiplier = 48271, modulus = 2147483647;
constexpr int32_t schrageq = 44488, schrager = 3399;  // modulus / and % multiplier
static_assert(schrageq == modulus / multiplier && schrager == modulus % multiplier);
constexpr int32_t fixedseed = 33049, zeroseed = 0x40000000;

// One step as Schrage's method states it, for every seed.
int32_t schrage(int32_t s) {
    pirt_divres d = sdiv(s, schrageq);
    int32_t t = rt::wrapadd(rt::wrapmul(multiplier, d.rem), rt::wrapmul(-schrager, d.quot));
    return t < 0 ? rt::wrapadd(t, modulus) : t;
}

// The same step for the seeds of normal use, 0 to 2^31 - 2, where Schrage's
// method gives exactly 48271 * s mod (2^31 - 1): one 64-bit product, reduced
// by folding its bits above 31 onto the rest (2^31 is 1 modulo 2^31 - 1).
uint32_t minstd(uint32_t s) {
    uint64_t p = uint64_t{multiplier} * s;
    uint32_t t = static_cast<uint32_t>(p & modulus) + static_cast<uint32_t>(p >> 31);
    return t >= modulus ? t - modulus : t;
}

void step() {
    int32_t s = dseg.seed;
    dseg.seed = s >= 0 && s < modulus ? static_cast<int32_t>(minstd(static_cast<uint32_t>(s))) : schrage(s);
}

// The seed modulo the range, recorded as sdiv records its remainder: for a
// seed that is not negative and a positive range, the machine's own
// division gives the same remainder.
int32_t remainder(int32_t range) {
    if (dseg.seed < 0 || range <= 0) return sdiv(dseg.seed, range).rem;
    dseg.remain = static_cast<int32_t>(static_cast<uint32_t>(dseg.seed) % static_cast<uint32_t>(range));
    return dseg.remain;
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
    return remainder(range);
}

void intr79(int32_t seed) { dseg.seed = seed == 0 ? zeroseed : seed; }

}  // extern "C"
