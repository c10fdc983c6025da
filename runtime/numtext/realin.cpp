// Reading a real from any device. The digits are gathered in double
// arithmetic (value * 10 + digit, each step rounded) and the result is then
// scaled by ten one rounded step at a time, so the last bits can differ from
// a correctly rounded conversion: that is how reals read here.
#include "numtext.h"

#include "core/core.h"

namespace {

struct reading {
    bool digit;  // the character is a decimal digit
    int32_t c;   // its value 0 to 9, or the character's code
};

// The next character with every underscore skipped.
reading getdig() {
    int32_t c = rt::numskip();
    if (c >= '0' && c <= '9') return {true, c - '0'};
    return {false, c};
}

void addin(double &value, int32_t digit) { value = value * 10.0 + digit; }

// The exponent after "E" or "e"; end of input before a digit means none.
int32_t exponent() {
    bool negative = false;
    reading r = getdig();
    for (; !r.digit; r = getdig()) {
        if (r.c == rt::endofinput) return 0;
        if (r.c == '-') negative = !negative;
    }
    int32_t e = 0;
    for (; r.digit; r = getdig()) e = rt::wrapadd(rt::wrapmul(e, 10), r.c);
    return negative ? rt::wrapmul(e, -1) : e;
}

// Scaling stops once the value is zero or infinite: no later step can
// change it, and the count may be as large as 2^31.
double scale(double value, int32_t count) {
    for (; count > 0 && value != 0.0 && value - value == 0.0; --count) value *= 10.0;
    for (; count < 0 && value != 0.0 && value - value == 0.0; ++count) value /= 10.0;
    return value;
}

}  // namespace

namespace rt {

double flin() {
    double value = 0.0;
    int32_t decimals = 0;
    bool negative = false;
    reading r = getdig();
    for (; !r.digit && r.c != '.'; r = getdig()) {  // before the number
        if (r.c == rt::endofinput) return 0.0;
        if (r.c == '-') negative = !negative;
    }
    for (; r.digit; r = getdig()) addin(value, r.c);
    if (r.c == '.')
        for (r = getdig(); r.digit; r = getdig()) {
            addin(value, r.c);
            decimals = wrapadd(decimals, -1);
        }
    if (r.c == 'E' || r.c == 'e') decimals = wrapadd(decimals, exponent());
    value = scale(value, decimals);
    return negative ? -value : value;
}

}  // namespace rt

extern "C" double intr47(int32_t dev) {
    dseg.nowdev = dev;
    return rt::flin();
}
