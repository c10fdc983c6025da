// The state record and the frame and heap area.
#include <stddef.h>
#include <string.h>
#include <type_traits>

#include "core.h"

alignas(8) uint8_t heaplo[PIRT_HEAPSIZE];

namespace {

// Process-start values: 0 but for these.
constexpr pirt_dseg startvalues() {
    pirt_dseg d{};
    d.kbbufptr = dseg.kbbuf;
    d.inbufptr = dseg.inbuf;
    d.outbufptr = dseg.outbuf;
    d.prbufptr = dseg.prbuf;
    d.psbuf = dseg.pbuf;
    d.hexdigits = 8;
    d.fontheight = 16;
    d.seed = 33049;
    d.form1 = 5;
    d.form2 = 5;
    return d;
}

constexpr pirt_dseg initial = startvalues();

}  // namespace

pirt_dseg dseg = initial;

// Compiled code and the intrinsics hand out addresses in 32-bit words.
static_assert(sizeof(void *) == 4, "the runtime is 32-bit");
// A run's end jumps over frames: the record must need no destructor.
static_assert(std::is_trivially_destructible_v<pirt_dseg>);
static_assert(std::is_standard_layout_v<pirt_dseg>);
// The date record is read by compiled programs at the address intrinsic 95 returns.
static_assert(sizeof(dseg.dtime) == 8 && offsetof(pirt_dseg, dtime) % 4 == 0);
static_assert(offsetof(pirt_dseg, time_t) + 8 == offsetof(pirt_dseg, dtime));

namespace rt {

void resetstate() {
    dseg = initial;
    memset(heaplo, 0, sizeof heaplo);
}

}  // namespace rt
