// The pixel depths. A mode set gives only 0, 8, 16, 24 and 32, but start-up
// takes whatever bits per pixel the driver reports, so every depth has a
// record: the odd ones draw by the rule of the nearest depth below them in
// the plot's own tests (halfwords from 9 to 23, the blend above 24) and never
// take the fast horizontal fill.
#include "graphics/draw/depth.h"

#include <limits.h>
#include <stddef.h>

#include "core/core.h"
#include "graphics/draw/blend.h"
#if defined(__SSE2__)
#include "graphics/draw/blendsse2.h"
#endif
#include "graphics/draw/draw.h"
#include "system/system.h"

namespace {

using rt::combine;

void storebyte(uint8_t *p, uint32_t c) { *p = static_cast<uint8_t>(c); }

// Bit 7 set: the low seven bits go in by exclusive or and bit 7 is cleared;
// otherwise the byte is stored.
void storexor(uint8_t *p, uint32_t c) {
    *p = (c & 0x80) ? static_cast<uint8_t>((c ^ *p) & 0x7F) : static_cast<uint8_t>(c);
}

void storehalf(uint8_t *p, uint32_t c) {
    uint16_t h = static_cast<uint16_t>(c);
    __builtin_memcpy(p, &h, 2);
}

void storeopaque(uint8_t *p, uint32_t c) { rt::storeword(p, c | 0xFF000000); }

// The blend (blend.h), per byte lane: for each alpha bit from the lowest
// up, the colour's share and the old pixel's share are halved and the bit's
// owner adds its byte; the result is the sum of the shares, and opaque.
//
// A share depends only on its own byte and the bits that decide it (the
// alpha for the colour's, the alpha inverted for the old pixel's), and the
// halvings come to one product: x := floor((x + v) / 2) loses nothing that
// a later halving would keep, so eight of them give floor(v * mask / 256),
// the product rt::blend computes. The check runs the halvings for every
// mask and byte at compile time.
constexpr uint32_t halvings(uint32_t mask, uint32_t byte) {
    uint32_t s = 0;
    for (int bit = 0; bit < 8; ++bit) s = ((mask >> bit) & 1) ? (s + byte) >> 1 : s >> 1;
    return s;
}

constexpr bool oneproduct() {
    for (uint32_t mask = 0; mask < 256; ++mask)
        for (uint32_t byte = 0; byte < 256; ++byte)
            if (halvings(mask, byte) != (byte * mask) >> 8) return false;
    return true;
}
static_assert(oneproduct(), "eight halvings are one product");

// One plot of the blend, inlined into the plot. On the PC the pixel's four
// lanes go through one SSE2 register, in 16-bit lanes (the same arithmetic
// as rt::blend, tested against it for every alpha and byte): measured a
// quarter cheaper than the two-lanes-a-word form, whose products and masks
// form one long chain.
#if defined(__SSE2__)
[[gnu::always_inline]] inline void storeblend(uint8_t *p, uint32_t c) {
    const __m128i zero = _mm_setzero_si128();
    __m128i cv = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(c)), zero);
    __m128i ov = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(rt::loadword(p))), zero);
    __m128i r = rt::sse2::blend2(cv, ov);
    rt::storeword(p, uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(r, zero))) | 0xFF000000);
}
#else
[[gnu::always_inline]] inline void storeblend(uint8_t *p, uint32_t c) { rt::storeword(p, rt::blend(c, rt::loadword(p))); }
#endif

uint32_t loadbyte(const uint8_t *p) { return *p; }

uint32_t loadhalf(const uint8_t *p) {
    uint16_t h;
    __builtin_memcpy(&h, p, 2);
    return h;
}

uint32_t loadrgb(const uint8_t *p) { return rt::loadword(p) & 0x00FFFFFF; }  // the forced alpha is not read

uint32_t loadargb(const uint8_t *p) { return rt::loadword(p); }  // the alpha with the colour

template <uint32_t shift, void store(uint8_t *, uint32_t), uint32_t load(const uint8_t *)>
void replotwith(uint8_t *to, const uint8_t *from, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) store(to + (i << shift), load(from + (i << shift)));
}

// n plots of one colour at the pixels from p, the depth's store each.
template <uint32_t shift, void store(uint8_t *, uint32_t)>
void runwith(uint8_t *p, uint32_t colour, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) store(p + (i << shift), colour);
}

// At the blend's depths a run and a move are spans of the form start-up
// chose (blend.h).
void runblend(uint8_t *p, uint32_t colour, uint32_t n) { rt::spans->fill(p, colour, n); }
void moveblend(uint8_t *to, const uint8_t *from, uint32_t n) { rt::spans->row(to, from, n); }

using rt::plotwith;
constexpr auto plotxor = plotwith<0, storexor>, plotbyte = plotwith<0, storebyte>, plothalf = plotwith<1, storehalf>,
               plotopaque = plotwith<2, storeopaque>, plotblend = plotwith<2, storeblend>;
constexpr auto movexor = replotwith<0, storexor, loadbyte>, movebyte = replotwith<0, storebyte, loadbyte>,
               movehalf = replotwith<1, storehalf, loadhalf>, moveopaque = replotwith<2, storeopaque, loadrgb>;
constexpr auto runxor = runwith<0, storexor>, runbyte = runwith<0, storebyte>, runhalf = runwith<1, storehalf>,
               runopaque = runwith<2, storeopaque>;

void spanbytes(uint8_t *p, uint32_t c, uint32_t n) { rt::spans->bytes(p, c, n); }
void spanhalves(uint8_t *p, uint32_t c, uint32_t n) { rt::spans->halves(p, c, n); }
void spanopaque(uint8_t *p, uint32_t c, uint32_t n) { rt::spans->words(p, c | 0xFF000000, n); }

// The fills: of palette indexes below depth 8 (no exclusive-or bit), at 8,
// of 16 and 24 bits without pattern bits, and of opaque colours at 32; and
// none (a mask that no colour meets).
constexpr rt::fillrule index7{0xFF80, 0, spanbytes}, index8{0xFF00, 0, spanbytes}, rgb16{0xFF000000, 0, spanhalves},
    rgb24{0xFF000000, 0, spanopaque}, argb32{0xFF000000, 0xFF000000, spanopaque}, nofill{0, 1, nullptr};

// GCC would otherwise split the line below in two, its first test a
// routine of its own that calls the rest: a dozen instructions more for
// every horizontal line. (Clang does not split it.)
#if defined(__clang__)
#define PIRT_UNSPLIT
#else
#define PIRT_UNSPLIT [[gnu::optimize("no-partial-inlining")]]
#endif

// The line of a depth that fills, with pixels of 1 << shift bytes: the
// horizontal line it fills clipped in the machine's word and stored by the
// span routine, with no test of the record; every other line the general one.
template <uint32_t shift, const rt::fillrule &f>
PIRT_UNSPLIT void linewith(int32_t x, int32_t y, uint32_t colour) {
    if (y == dseg.peny && (colour & f.mask) == f.want) [[likely]] {
        int32_t pen = dseg.penx;
        dseg.penx = x;
        rt::span s;
        if (rt::cliprow(y, x < pen ? x : pen, x < pen ? pen : x, shift, s)) f.span(s.at, colour, s.n);
        return;
    }
    rt::line(x, y, colour);
}

constexpr auto linexor = linewith<0, index7>, linebyte = linewith<0, index8>, linehalf = linewith<1, rgb16>,
               lineopaque = linewith<2, rgb24>, lineblend = linewith<2, argb32>;

constexpr uint32_t all = 0xFFFFFFFF, grey = 0xFFAAAAAA;

constexpr rt::depthrule rules[] = {
    // depths      plot driver how              fill     pattern store        plotxy      line        load      replot      run        text: fg  bg>>  bg mask  default  white
    {INT_MIN, -1,  1,   8,     combine::xor7,   nofill,  8,      storexor,    plotxor,    rt::line,   loadbyte, movexor,     runxor,    0xF,      4,    0xF,     7,       31},
    {0, 7,         1,   8,     combine::xor7,   index7,  8,      storexor,    plotxor,    linexor,    loadbyte, movexor,     runxor,    0xF,      4,    0xF,     7,       31},
    {8, 8,         1,   8,     combine::store,  index8,  8,      storebyte,   plotbyte,   linebyte,   loadbyte, movebyte,    runbyte,   0xFF,     8,    all,     7,       31},
    {9, 15,        2,   8,     combine::store,  nofill,  8,      storehalf,   plothalf,   rt::line,   loadhalf, movehalf,    runhalf,   all,      16,   all,     7,       all},
    {16, 16,       2,   16,    combine::store,  rgb16,   24,     storehalf,   plothalf,   linehalf,   loadhalf, movehalf,    runhalf,   0xFFFF,   16,   all,     7,       all},
    {17, 23,       2,   32,    combine::store,  nofill,  32,     storehalf,   plothalf,   rt::line,   loadhalf, movehalf,    runhalf,   all,      16,   all,     grey,    all},
    {24, 24,       4,   32,    combine::opaque, rgb24,   24,     storeopaque, plotopaque, lineopaque, loadrgb,  moveopaque,  runopaque, all,      32,   0,       grey,    all},
    {25, 31,       4,   32,    combine::blend,  nofill,  32,     storeblend,  plotblend,  rt::line,   loadargb, moveblend,   runblend,  all,      32,   0,       grey,    all},
    {32, 32,       4,   32,    combine::blend,  argb32,  32,     storeblend,  plotblend,  lineblend,  loadargb, moveblend,   runblend,  all,      32,   0,       grey,    all},
    {33, INT_MAX,  4,   32,    combine::blend,  nofill,  32,     storeblend,  plotblend,  rt::line,   loadargb, moveblend,   runblend,  all,      32,   0,       grey,    all},
};
// Why each column is what it is:
//   plot    1 byte up to depth 8, a halfword up to 23, a word from 24 on.
//   plotxy  the whole plot: the address and the store in one routine.
//   line    the depth's own line where it fills, else the general one.
//   replot  a run of plots of the values read, for moves the rule changes.
//   run     a run of plots of one colour that is not plain (at 32: a span blend).
//   driver  what a mode set asks: 32 bits above 16, 16 at 16, 8 below.
//   fill    depths 0 to 8 take a plain palette index (no pattern bits, and at
//           depth 0 no exclusive-or bit); 16 and 24 a colour without pattern
//           bits; 32 only an opaque colour, which a fill stores as it is.
//   pattern bits 8 to 15 where the colour is an index, 24 to 31 at 16 and 24,
//           none where the top byte is alpha.
//   text    two 4-bit indexes below depth 8 (as on a 16-colour text screen),
//           two bytes at 8, two halfwords at 16, the whole attribute on no
//           background from 24 on, where a colour fills the word; the
//           default is light grey on black: 7 where the colour is an index
//           or 16 bits, opaque 0xAAAAAA above.
//   white   the default palette's white, 31, where colours are indexes; all
//           bits elsewhere.

constexpr bool covers() {
    for (size_t i = 1; i < sizeof rules / sizeof rules[0]; ++i)
        if (rules[i].lo != rules[i - 1].hi + 1) return false;
    return rules[0].lo == INT_MIN && rules[sizeof rules / sizeof rules[0] - 1].hi == INT_MAX;
}
static_assert(covers(), "every depth has exactly one record");


constexpr bool powersoftwo() {
    for (const rt::depthrule &r : rules)
        if ((1u << r.plotshift()) != r.plotbytes) return false;
    return true;
}
static_assert(powersoftwo(), "a pixel's address is its index shifted");

}  // namespace

namespace rt {

static_assert(rules[4].lo == 16 && rules[4].hi == 16);
const depthrule *depthnow = &rules[4];  // the depth of the state record at process start
void (*plotnow)(int32_t, int32_t, uint32_t) = rules[4].plot;
void (*linenow)(int32_t, int32_t, uint32_t) = rules[4].line;

const depthrule &depthof(int32_t depth) {
    const depthrule *r = rules;
    while (depth > r->hi) ++r;
    return *r;
}

void choosedepth() {
    depthnow = &depthof(dseg.scrdepth);
    plotnow = depthnow->how == combine::blend && spans->plot != nullptr ? spans->plot : depthnow->plot;
    linenow = depthnow->line;
}

}  // namespace rt
