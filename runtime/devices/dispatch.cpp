// Device dispatch and the character intrinsics. Every character the program
// reads or writes passes one of the five dispatchers, which check the device
// number once and jump through a table of nine routines.
#include "devices.h"

#include "core/core.h"

namespace rt {

int32_t dumio(int32_t) { return 0; }

namespace {

// Device routines are kept as one table per operation, indexed by device.
//   device:  0 console lines, 1 console keys, 2 printer, 3 file, 4 none,
//            5 buffered printer, 6 graphics screen, 7 none, 8 string ring
// The graphics screen's characters join with its fonts; until then device 6
// only resets its text output when opened for output.
constexpr devfn openit[9] = {openi0, openi1, dumio, openi3, dumio, dumio, dumio, dumio, psopni};
constexpr devfn openot[9] = {dumio, dumio, dumio, openo3, dumio, openo5, openo6, dumio, psopno};
constexpr devfn chint[9] = {chin0, chin1, dumio, chin3, dumio, dumio, dumio, dumio, psin};
constexpr devfn choutt[9] = {conout, conout, prout, chout3, dumio, prout5, dumio, dumio, psout};
constexpr devfn closet[9] = {dumio, dumio, dumio, close3, dumio, close5, dumio, dumio, dumio};

bool idle;

// The device number is compared unsigned: anything above 8 names no device.
int32_t dispatch(const devfn (&table)[9], uint32_t dev, int32_t c) {
    if (dev > 8) {
        error(3);
        return 3;
    }
    return table[dev](c);
}

}  // namespace

int32_t openi() { return dispatch(openit, dseg.nowdev, 0); }
int32_t openo() { return dispatch(openot, dseg.nowdev & 0xFF, 0); }
int32_t close() { return dispatch(closet, dseg.nowdev, 0); }
int32_t chout(int32_t c) { return dispatch(choutt, dseg.nowdev & ~0x300, c); }

int32_t chin() {
    idle = false;
    if (dseg.backfl != 0) {
        dseg.backfl = 0;
        return dseg.lastch;
    }
    uint32_t dev = dseg.nowdev;
    idle = dev > 8 || chint[dev] == dumio;
    return dispatch(chint, dev, 0);
}

bool chinidle() { return idle; }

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

void zeroout(const uint8_t *s) {
    for (; *s != 0; ++s) rt::chout(*s);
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
    zeroout(s);
}

void intr12a(int32_t dev, const uint8_t *s) __attribute__((alias("intr255")));

void intr12b(const uint8_t *s) { zeroout(s); }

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
