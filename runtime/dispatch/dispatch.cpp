// Device dispatch and the character intrinsics. Every character the program
// reads or writes passes one of the five dispatchers, which check the device
// number once and jump through the device's row of one table.
#include "dispatch.h"

#include "core/core.h"
#include "devices/devices.h"
#include "graphics/graphics.h"

namespace rt {

int32_t dumio(int32_t) { return 0; }

namespace {

using devfn = int32_t (*)(int32_t c);

// One row per device number, one column per operation. Output routines take
// the character; input routines return the character read.
struct devrow {
    devfn openi, openo, in, out, close;
};
constexpr devrow devices[lastdevice + 1] = {
    //  open input  open output  input   output   close
    {openi0, dumio, chin0, conout, dumio},    // 0 console, edited lines
    {openi1, dumio, chin1, conout, dumio},    // 1 console, raw keys
    {dumio, dumio, dumio, prout, dumio},      // 2 printer, each byte at once
    {openi3, openo3, chin3, chout3, close3},  // 3 file
    {dumio, dumio, dumio, dumio, dumio},      // 4 none
    {dumio, openo5, dumio, prout5, close5},   // 5 printer, in blocks
    {openi6, openo6, chin6, chout6, dumio},   // 6 graphics screen
    {dumio, dumio, dumio, dumio, dumio},      // 7 none
    {psopni, psopno, psin, psout, dumio},     // 8 string ring
};

bool idle;

// The device number is compared unsigned: anything above 8 names no device.
int32_t dispatch(devfn devrow::*op, uint32_t dev, int32_t c) {
    if (dev > lastdevice) {
        error(errio);
        return errio;
    }
    return (devices[dev].*op)(c);
}

// Device 6 carries a font selector in bits 8 to 15. Opening for output looks
// at the device byte alone, so the screen opens whatever the selector; output
// clears only bits 8 and 9, so the selectors 1 to 3 reach the screen while a
// number with any higher bit set names no device. The other dispatchers take
// the whole number.
constexpr int32_t openomask = 0xFF, selector03 = 0x300;

}  // namespace

int32_t openi() { return dispatch(&devrow::openi, dseg.nowdev, 0); }
int32_t openo() { return dispatch(&devrow::openo, dseg.nowdev & openomask, 0); }
int32_t close() { return dispatch(&devrow::close, dseg.nowdev, 0); }
int32_t chout(int32_t c) { return dispatch(&devrow::out, dseg.nowdev & ~selector03, c); }

// The input dispatcher takes the device's routine once: it both runs it and
// tells whether the device has an input side at all.
int32_t chin() {
    idle = false;
    if (dseg.backfl != 0) {
        dseg.backfl = 0;
        return dseg.lastch;
    }
    uint32_t dev = dseg.nowdev;
    if (dev > lastdevice) {
        idle = true;
        error(errio);
        return errio;
    }
    devfn in = devices[dev].in;
    idle = in == dumio;
    return in(0);
}

bool chinidle() { return idle; }

void chouts(const uint8_t *s) {
    for (; *s != 0; ++s) chout(*s);
}

}  // namespace rt

namespace {

void setdev(int32_t dev) { dseg.nowdev = dev; }

// A compiled string ends with its first byte that has bit 7 set, which is
// written without that bit.
void compiledout(const uint8_t *s) {
    for (;; ++s) {
        if (*s >= 0x80) {
            rt::chout(*s & 0x7F);
            return;
        }
        rt::chout(*s);
    }
}

}  // namespace

extern "C" {

int32_t intr7(int32_t dev) {
    setdev(dev);
    return rt::chin();
}

void intr8(int32_t dev, int32_t ch) {
    setdev(dev);
    rt::chout(ch);
}

void intr9(int32_t dev) {
    setdev(dev);
    rt::chout(13);
    rt::chout(10);
}

void intr12(int32_t dev, const uint8_t *s) {
    setdev(dev);
    compiledout(s);
}

void intr255(int32_t dev, const uint8_t *s) {
    setdev(dev);
    rt::chouts(s);
}

void intr12a(int32_t dev, const uint8_t *s) __attribute__((alias("intr255")));

void intr12b(const uint8_t *s) { rt::chouts(s); }

void intr13(int32_t dev) {
    setdev(dev);
    rt::openi();
}

void intr14(int32_t dev) {
    setdev(dev);
    rt::openo();
}

void intr15(int32_t dev) {
    setdev(dev);
    rt::close();
}

void intr71(int32_t dev, const uint8_t *s) {
    setdev(dev);
    for (; *s != 0 && *s != 0xA0; ++s) rt::chout(*s);
}

void intr83(void) { dseg.backfl = 1; }

}  // extern "C"
