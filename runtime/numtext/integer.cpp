// Decimal integers on any device. The reader is forgiving: it skips what
// cannot start a number and ignores underscores after the sign or a digit.
#include "numtext.h"

#include "arith/arith.h"
#include "core/core.h"
#include "dispatch/dispatch.h"

namespace rt {

int32_t numch() {
    int32_t c = chin();
    return chinidle() ? endofinput : c;
}

int32_t numskip() {
    int32_t c;
    do c = numch();
    while (c == '_');
    return c;
}

namespace {

bool isdigit(int32_t c) { return c >= '0' && c <= '9'; }

}  // namespace

void numout(uint32_t v) {
    char digits[10];
    int n = decimal(v, digits);
    for (int i = 0; i < n; ++i) chout(digits[i]);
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
        int32_t c = rt::numskip();
        if (c == '-') {
            negative = true;
            c = rt::numskip();
        }
        uint32_t value = 0;
        bool digits = false;
        while (rt::isdigit(c)) {
            digits = true;
            value = value * 10 + static_cast<uint32_t>(c - '0');
            c = rt::numskip();
        }
        if (digits || c == rt::endofinput) return static_cast<int32_t>(negative ? 0u - value : value);
    }
}

void intr11(int32_t dev, int32_t v) {
    dseg.nowdev = dev;
    rt::intout(v);
}

}  // extern "C"
