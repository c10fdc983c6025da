// The palette: the runtime's copy of the 256 registers, and the VGA default
// palette built at compile time from its levels.
#include <linux/fb.h>
#include <stddef.h>

#include <array>

#include "core/core.h"
#include "graphics/screen/emulate.h"
#include "graphics/graphics.h"
#include "graphics/screen/screen.h"

namespace {

// 6-bit levels (red, green, blue).
struct level {
    uint8_t r, g, b;
};

constexpr level base16[16] = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
    {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
};
constexpr uint8_t greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};

// Nine runs of 24 colours round the hue circle, each from five levels
// lo < a < b < c < hi; a run's entries name which level each component takes.
constexpr uint8_t runlevels[9][5] = {
    {0, 16, 31, 47, 63},  {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
    {0, 7, 14, 21, 28},   {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
    {0, 4, 8, 12, 16},    {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
};
enum { L, A, B, C, H };
constexpr uint8_t run[24][3] = {
    {L, L, H}, {A, L, H}, {B, L, H}, {C, L, H}, {H, L, H}, {H, L, C}, {H, L, B}, {H, L, A},
    {H, L, L}, {H, A, L}, {H, B, L}, {H, C, L}, {H, H, L}, {C, H, L}, {B, H, L}, {A, H, L},
    {L, H, L}, {L, H, A}, {L, H, B}, {L, H, C}, {L, H, H}, {L, C, H}, {L, B, H}, {L, A, H},
};

constexpr std::array<level, 256> vgalevels() {
    std::array<level, 256> p{};
    for (int i = 0; i < 16; ++i) p[i] = base16[i];
    for (int i = 0; i < 16; ++i) p[16 + i] = {greys[i], greys[i], greys[i]};
    for (int r = 0; r < 9; ++r)
        for (int i = 0; i < 24; ++i) {
            const uint8_t *lv = runlevels[r];
            p[32 + 24 * r + i] = {lv[run[i][0]], lv[run[i][1]], lv[run[i][2]]};
        }
    return p;  // 248 to 255 stay black
}

constexpr std::array<level, 256> vga = vgalevels();
static_assert(vga[5].r == 42 && vga[5].b == 42 && vga[247].r == 11 && vga[248].r == 0);

// Each component is a 6-bit level stored as level * 1024.
template <uint8_t level::*component>
constexpr std::array<uint16_t, 256> components() {
    std::array<uint16_t, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = static_cast<uint16_t>(vga[i].*component * 1024);
    return t;
}

constexpr std::array<uint16_t, 256> palred = components<&level::r>();
constexpr std::array<uint16_t, 256> palgrn = components<&level::g>();
constexpr std::array<uint16_t, 256> palblu = components<&level::b>();

// Blue, green, red and one unused byte per entry: 0x00RRGGBB as a word.
uint8_t palette[256 * 4];

void setpal(const std::array<uint16_t, 256> &table, int byte) {
    for (int i = 0; i < 256; ++i) palette[4 * i + byte] = static_cast<uint8_t>(table[i] >> 8);
}

}  // namespace

namespace rt {

// The default palette into the copy, and from there where the screen takes it.
bool loadpalette() {
    setpal(palblu, 0);
    setpal(palgrn, 1);
    setpal(palred, 2);
    return palettechanged(0, 256);
}

void resetpalette() {
    for (uint8_t &b : palette) b = 0;
}

uint32_t paletteentry(uint32_t i) {
    const uint8_t *e = &palette[4 * (i & 255)];
    return uint32_t{e[2]} << 16 | uint32_t{e[1]} << 8 | e[0];
}

}  // namespace rt

static_assert(sizeof(dseg.regstruc) == sizeof(fb_cmap) &&
              offsetof(decltype(dseg.regstruc), blue) == offsetof(fb_cmap, blue));

extern "C" {

// An index outside 0 to 255 reads the entry of its low byte.
int32_t intr80(int32_t index) { return static_cast<int32_t>(rt::paletteentry(static_cast<uint32_t>(index))); }

void intr90(int32_t index, int32_t red, int32_t green, int32_t blue) {
    uint32_t i = static_cast<uint32_t>(index) & 255;
    dseg.regstruc.start = i;
    dseg.redval = static_cast<uint16_t>((red & 255) << 8);
    dseg.grnval = static_cast<uint16_t>((green & 255) << 8);
    dseg.bluval = static_cast<uint16_t>((blue & 255) << 8);
    palette[4 * i] = static_cast<uint8_t>(blue);
    palette[4 * i + 1] = static_cast<uint8_t>(green);
    palette[4 * i + 2] = static_cast<uint8_t>(red);
    rt::palettechanged(i, 1);
}

}  // extern "C"
