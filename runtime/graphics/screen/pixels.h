// Pixel formats and their conversion, as pure functions: how a component of
// a few bits widens to 8, how a 16-bit pixel reads, how 0x00RRGGBB packs
// into a driver's layout, and the row converters the emulated screen
// presents with, one chosen per pair of pixel sizes. The widening is the
// one displays and the kernel's own format converters use (the top bits
// repeated below), shared by the runtime, the simulated platform's pictures
// and the viewer, so that a picture shows in the same colours on each.
#pragma once

#include <linux/fb.h>
#include <stdint.h>

namespace rt {

// A component of `length` bits (1 to 8) as 8 bits, its top bits repeated
// into the low ones: 5 bits v give v << 3 | v >> 2, so 0 stays 0 and 31
// becomes 255.
constexpr uint32_t widenbits(uint32_t v, uint32_t length) {
    if (length == 0) return 0;
    if (length >= 8) return v & 0xFF;
    uint32_t out = 0;
    for (int shift = 8 - static_cast<int>(length); shift > -static_cast<int>(length); shift -= static_cast<int>(length))
        out |= shift >= 0 ? v << shift : v >> -shift;
    return out & 0xFF;
}

// A 16-bit pixel (red 5, green 6, blue 5 bits, the Pi's 16-bit modes) as
// 0x00RRGGBB.
constexpr uint32_t rgb565(uint32_t v) {
    return widenbits((v >> 11) & 31, 5) << 16 | widenbits((v >> 5) & 63, 6) << 8 | widenbits(v & 31, 5);
}

// How 0x00RRGGBB becomes a driver's pixel: each component's top bits, as
// many as its bitfield has, at its offset.
struct packing {
    uint32_t cut[3], at[3];  // cut 32: the component is not stored
};
packing packingof(const fb_var_screeninfo &v);
uint32_t pack(uint32_t rgb, const packing &p);

// 8 bits a component, red at 16, green at 8, blue at 0: 0x00RRGGBB as it is.
bool isxrgb(const fb_var_screeninfo &v);

// The tables the converters read: the real pixel of each palette index
// (the index itself where the screen has a palette of its own) and, for a
// 16-bit source converted, of each halfword.
void pixeltables(const packing &layout, bool pseudo, bool halfwords, uint32_t (*palette)(uint32_t));

// A palette entry changed: its real pixel in the table, in the layout the
// tables were last made for.
void setindexed(uint32_t index, uint32_t rgb);

// One source row into one row of the real screen: n source pixels, taking
// every step-th and writing each scale times.
using rowfn = void (*)(const uint8_t *src, uint8_t *dst, uint32_t n, uint32_t scale, uint32_t step);

// The converter from sources of srcbytes a pixel (asis: already in the real
// screen's format) to a real screen of dstbytes a pixel; standard32 when the
// real screen stores 0x00RRGGBB words.
rowfn rowconverter(uint32_t srcbytes, bool asis, uint32_t dstbytes, bool standard32);

}  // namespace rt
