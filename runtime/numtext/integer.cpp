// Decimal integers on any device. The reader is forgiving: it skips what
// cannot start a number and ignores underscores after the sign or a digit.
#include "numtext.h"

#include "arith/arith.h"
#include "core/core.h"
#include "devices/devices.h"

namespace rt {

int32_t numch() {
    int32_t c = chin();
    return chinidle() ? 26 : c;
}

namespace {

int32_t nextskip() {
    int32_t c;
    do c = numch();
    while (c == '_');
    return c;
}

bool isdigit(int32_t c) { return c >= '0' && c <= '9'; }

}  // namespace

void numout(uint32_t v) {
    udivres d = udiv(v, 10);
    if (d.quot != 0) numout(d.quot);
    chout('0' + static_cast<int32_t>(d.rem));
}

void intout(int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    if (v < 0) {
        chout('-');
        u = 0u - u;
    }
    numout(u);
}

}  // namespace rt

extern "C" {

int32_t intr10(int32_t dev) {
    dseg.nowdev = dev;
    for (;;) {  // each pass starts afresh: a sign not followed by a digit is forgotten
        bool negative = false;
        int32_t c = rt::numch();
        if (c == '-') {
            negative = true;
            c = rt::nextskip();
        }
        uint32_t value = 0;
        bool digits = false;
        while (rt::isdigit(c)) {
            digits = true;
            value = value * 10 + static_cast<uint32_t>(c - '0');
            c = rt::nextskip();
        }
        if (digits || c == 26) return static_cast<int32_t>(negative ? 0u - value : value);
    }
}

void intr11(int32_t dev, int32_t v) {
    dseg.nowdev = dev;
    rt::intout(v);
}

}  // extern "C"
