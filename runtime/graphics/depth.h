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

struct depthrule {
    int32_t lo, hi;     // the depths the record stands for
    uint8_t plotbytes;  // bytes a plot stores and a read takes: the drawing's pixel size
    uint8_t fbbits;     // bits per pixel a mode set asks of the driver
    combine how;
    // A horizontal line in a colour with (colour & fillmask) == fillwant is
    // one fill of the span instead of a walk of plots.
    uint32_t fillmask, fillwant;
    uint8_t patternshift;  // a line's dot pattern is colour bits shift to shift+7; 32: none
    void (*store)(uint8_t *p, uint32_t colour);  // one plot at p
    uint32_t (*load)(const uint8_t *p);          // one read at p
    void (*span)(uint8_t *p, uint32_t colour, uint32_t count);  // the fill of a qualifying line

    // An image copy moves pixels of the size the driver stores for the depth,
    // not the plot's size: an image is made in the screen's own format, and
    // the plot's halfwords at the odd depths 9 to 15 and 17 to 23 are the
    // plot's own rule for depths no mode set produces.
    uint32_t copybytes() const { return fbbits / 8u; }
    bool fills(uint32_t colour) const { return (colour & fillmask) == fillwant; }
    uint32_t pattern(uint32_t colour) const { return patternshift < 32 ? (colour >> patternshift) & 0xFF : 0; }
};

// The record of any depth.
const depthrule &depthof(int32_t depth);

// The record of the current depth, dseg.scrdepth.
extern const depthrule *depthnow;

// depthnow := the record of dseg.scrdepth. Called whenever scrdepth changes.
void choosedepth();

}  // namespace rt
