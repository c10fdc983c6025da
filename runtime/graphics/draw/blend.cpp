// The scalar span blends and the choice of form (blend.h).
#include "graphics/draw/blend.h"

#include <string.h>

#include "core/core.h"
#include "graphics/draw/depth.h"
#include "system/system.h"

namespace {

// A colour of alpha 0 dims each pixel; an opaque one leaves the same value
// everywhere (blend.h, dimmed); the rest blend.
void scalarfill(uint8_t *p, uint32_t colour, uint32_t n) {
    uint32_t a = colour >> 24;
    if (a == 0xFF) {
        rt::fillwords(p, rt::dimmed(colour), n);
    } else if (a == 0) {
        for (uint32_t i = 0; i < n; ++i, p += 4) rt::storeword(p, rt::dimmed(rt::loadword(p)));
    } else {
        for (uint32_t i = 0; i < n; ++i, p += 4) rt::storeword(p, rt::blend(colour, rt::loadword(p)));
    }
}

// An opaque source pixel is moved dimmed, without its old pixel.
void scalarrow(uint8_t *to, const uint8_t *from, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i, to += 4, from += 4) {
        uint32_t c = rt::loadword(from);
        rt::storeword(to, c >> 24 == 0xFF ? rt::dimmed(c) : rt::blend(c, rt::loadword(to)));
    }
}

void scalarbytes(uint8_t *p, uint32_t value, uint32_t n) { rt::fillbytes(p, static_cast<uint8_t>(value), n); }

void scalarcopy(uint8_t *dst, const uint8_t *src, size_t n) { memcpy(dst, src, n); }

bool hasvector(unsigned long hwcap) {
#if defined(__arm__)
    constexpr unsigned long neon = 1ul << 12;  // HWCAP_NEON of 32-bit ARM Linux
    return (hwcap & neon) != 0 && rt::vectorspans.fill != nullptr;
#else
    (void)hwcap;
    return rt::vectorspans.fill != nullptr;
#endif
}

}  // namespace

namespace rt {

const blendspans scalarspans = {scalarfill, scalarrow, scalarbytes, fillhalfwords, fillwords, nullptr, scalarcopy, nullptr};

#if defined(__arm__)
const blendspans *spans = &scalarspans;  // until start-up has looked at the board
#else
const blendspans *spans = &vectorspans;  // SSE2, or WebAssembly's vectors, are the build's baseline
#endif

void choosespans(unsigned long hwcap) {
    spans = hasvector(hwcap) ? &vectorspans : &scalarspans;
    choosedepth();  // the plot of the depths that blend may be the form's
}

}  // namespace rt
