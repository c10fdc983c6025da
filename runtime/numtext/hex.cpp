// Hexadecimal integers on any device: a reader of at most 8 digits and a
// writer padded with zeros to at least hexdigits digits.
#include "numtext.h"

#include "core/core.h"
#include "dispatch/dispatch.h"

namespace {

int32_t hexvalue(int32_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    int32_t lower = c | 0x20;
    if (lower >= 'a' && lower <= 'f') return lower - 'a' + 10;
    return -1;
}

}  // namespace

extern "C" {

int32_t intr26(int32_t dev) {
    dseg.nowdev = dev;
    uint32_t value = 0;
    int digits = 0;
    for (;;) {
        int32_t c = rt::numskip();
        if (c == rt::endofinput) return static_cast<int32_t>(value);
        int32_t h = hexvalue(c);
        if (h < 0) {
            if (digits == 0) continue;
            return static_cast<int32_t>(value);
        }
        value = value << 4 | static_cast<uint32_t>(h);
        if (++digits == 8) return static_cast<int32_t>(value);
    }
}

void intr27(int32_t dev, int32_t v) {
    dseg.nowdev = dev;
    char digits[16];
    int n = 0;
    uint32_t u = static_cast<uint32_t>(v);
    // At least hexdigits digits (at most 16), at least one, and all that matter.
    do {
        digits[n++] = "0123456789ABCDEF"[u & 15];
        u >>= 4;
    } while ((u != 0 || n < dseg.hexdigits) && n < 16);
    while (n > 0) rt::chout(digits[--n]);
}

void intr104(int32_t count) {
    dseg.hexdigits = static_cast<uint32_t>(count) <= 16 ? count : 1;
}

}  // extern "C"
