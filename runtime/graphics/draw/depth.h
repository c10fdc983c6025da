// How each pixel depth draws: one constant record per class of depth, in the
// table of depth.cpp. The record of the current depth is chosen once, when
// the geometry changes (start-up and every mode set), and the plot, the read,
// lines, image copies, the clear and the mode set all take their rules from
// it instead of testing the depth themselves.
#pragma once

#include <stdint.h>

namespace rt {

// How a plot puts the colour into the pixel.
enum class combine : uint8_t {
    store,   // the colour's low bytes, as they are
    xor7,    // depth 0: bit 7 of the colour combines its low 7 bits by exclusive or
    opaque,  // depth 24: the colour with its top byte forced to 0xFF
    blend,   // depth 32: the colour blended onto the old pixel by its alpha
};

// A horizontal line in a colour with (colour & mask) == want is one fill
// of the span instead of a walk of plots: span(p, colour, n) stores the n
// pixels from p. Null where the depth never fills.
struct fillrule {
    uint32_t mask, want;
    void (*span)(uint8_t *p, uint32_t colour, uint32_t count);
};

struct depthrule {
    int32_t lo, hi;     // the depths the record stands for
    uint8_t plotbytes;  // bytes a plot stores and a read takes: the drawing's pixel size
    uint8_t fbbits;     // bits per pixel a mode set asks of the driver
    combine how;
    fillrule fill;
    uint8_t patternshift;  // a line's dot pattern is colour bits shift to shift+7; 32: none
    void (*store)(uint8_t *p, uint32_t colour);  // one plot at p
    // One plot at (x, y), the pen moved there: the address and the store
    // made for this depth in one routine, as a plot is the commonest call.
    void (*plot)(int32_t x, int32_t y, uint32_t colour);
    // A line from the pen to (x, y), the pen moved there: a horizontal
    // line in a colour the depth fills is clipped and filled in the routine
    // made for the depth; the others go on to the general line (draw.h).
    void (*line)(int32_t x, int32_t y, uint32_t colour);
    uint32_t (*load)(const uint8_t *p);          // one read at p
    // n pixels from `from` plotted left to right at `to`, each the value a
    // read of its source gives: a move of pixels that the rule may change.
    void (*replot)(uint8_t *to, const uint8_t *from, uint32_t n);
    // n plots of one colour at the pixels from p, by the depth's store: the
    // run of a colour that is not plain (a translucent one at 32).
    void (*run)(uint8_t *p, uint32_t colour, uint32_t n);
    // Graphics text takes its colours from the attribute: the foreground is
    // attribute & textfg, the background (attribute >> textbgshift) &
    // textbgmask, or 0 when the shift is 32. textattrib is the default.
    uint32_t textfg;
    uint8_t textbgshift;
    uint32_t textbgmask;
    uint32_t textattrib;
    uint32_t white;  // the mouse pointer's white: an index where colours are indexes

    // An image copy moves pixels of the size the driver stores for the depth,
    // not the plot's size: an image is made in the screen's own format, and
    // the plot's halfwords at the odd depths 9 to 15 and 17 to 23 are the
    // plot's own rule for depths no mode set produces.
    uint32_t copybytes() const { return fbbits / 8u; }
    constexpr uint32_t plotshift() const { return plotbytes >> 1; }  // log2 of 1, 2 or 4
    bool fills(uint32_t colour) const { return (colour & fill.mask) == fill.want; }
    uint32_t pattern(uint32_t colour) const { return patternshift < 32 ? (colour >> patternshift) & 0xFF : 0; }
    uint32_t foreground(uint32_t attribute) const { return attribute & textfg; }
    uint32_t background(uint32_t attribute) const {
        return textbgshift < 32 ? (attribute >> textbgshift) & textbgmask : 0;
    }

    // True when a plot of the colour leaves a value that does not depend on
    // the pixel it replaces (no exclusive-or, no blend); *value is then what
    // a run of such plots stores, pixel by pixel, in plotbytes bytes each.
    bool plainvalue(uint32_t colour, uint32_t *value) const {
        switch (how) {
        case combine::store: *value = colour; return true;
        case combine::xor7: *value = colour; return (colour & 0x80) == 0;
        case combine::opaque: *value = colour | 0xFF000000; return true;
        case combine::blend: return false;
        }
        return false;
    }
};

// The record of any depth.
const depthrule &depthof(int32_t depth);

// The record of the current depth, dseg.scrdepth.
extern const depthrule *depthnow;
// Its plot and its line, kept apart: intrinsics 41 and 42, the commonest
// calls, then jump to them through one word instead of two.
extern void (*plotnow)(int32_t x, int32_t y, uint32_t colour);
extern void (*linenow)(int32_t x, int32_t y, uint32_t colour);

// depthnow (and plotnow, linenow) := the record of dseg.scrdepth. Called whenever
// scrdepth changes.
void choosedepth();

}  // namespace rt
