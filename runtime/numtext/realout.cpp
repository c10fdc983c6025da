// Writing a real in the format of intrinsic 52: fixed (form1 > 0, the least
// width before the point), scientific (form1 = 0) or engineering (form1 < 0,
// exponents in steps of 3), with form2 decimals. The conversion works on the
// double itself: it scales by ten in steps, rounds by adding half a unit of
// the last printed place, and takes at most 15 digits from the value, writing
// zeros after them.
#include <math.h>

#include "core/core.h"
#include "dispatch/dispatch.h"
#include "numtext.h"

namespace {

// Entry k is half a unit of the k-th decimal place.
constexpr double rndtbl[16] = {
    5e-1, 5e-2, 5e-3, 5e-4, 5e-5,  5e-6,  5e-7,  5e-8,
    5e-9, 5e-10, 5e-11, 5e-12, 5e-13, 5e-14, 5e-15, 5e-16,
};

enum class style { fixed, scientific, engineering };

struct conversion {
    double rest;     // the magnitude still to write, scaled below one
    int32_t exp;     // decimal exponent of the exponent styles
    int32_t before;  // digits before the point
    int budget;      // digits still to take from the value
    style how;
};

void fchout(int32_t c) { rt::chout(c); }

void divten(conversion &x) {
    x.before = 0;
    for (; x.rest >= 1.0; ++x.before) x.rest /= 10.0;
}

// A negative count of decimals rounds as 0 decimals do: to the units.
void fround(conversion &x, bool &belowone) {
    int32_t decimals = dseg.form2 > 0 ? dseg.form2 : 0;
    int32_t k = rt::wrapadd(decimals, x.before);
    if (k > 15 || k < 0) k = 15;
    x.rest += rndtbl[k];
    if (x.rest < 1.0) return;
    belowone = false;  // the rounding carried into a new digit
    if (x.how == style::scientific) {
        x.exp += 1;
    } else if (x.how == style::engineering && x.before == 3) {
        x.exp += 3;
        x.before = 1;
    } else {
        x.before += 1;
    }
    x.rest /= 10.0;
}

void digout(conversion &x, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        if (x.budget == 0) {
            fchout('0');
            continue;
        }
        x.rest *= 10.0;
        int d = static_cast<int>(x.rest);
        fchout('0' + d);
        x.rest -= d;
        --x.budget;
    }
}

void fixpt(conversion &x, int32_t width, bool negative) {
    bool belowone = x.rest < 1.0;
    if (x.rest == 0.0) {
        x.before = 0;
    } else {
        divten(x);
        fround(x, belowone);
    }
    int64_t blanks = int64_t{width} - x.before - (belowone ? 1 : 0) - (negative ? 1 : 0);
    for (; blanks > 0; --blanks) fchout(' ');
    if (negative) fchout('-');
    if (belowone) fchout('0');
    x.budget = 15;
    digout(x, x.before);
    if (dseg.form2 > 0) {
        fchout('.');
        digout(x, dseg.form2);
    }
}

void exponentout(int32_t e) {
    fchout('E');
    if (e >= 0) {
        fchout('+');
    } else {
        fchout('-');
        e = -e;
    }
    if (e < 10) {
        fchout('0');
        fchout('0');
    } else if (e < 100) {
        fchout('0');
    }
    rt::intout(e);
}

// Brings v into [1, step) for the exponent styles, counting into e.
void normalise(conversion &x, double step, int32_t stepexp) {
    if (x.rest == 0.0) return;
    for (; x.rest < 1.0; x.exp -= stepexp) x.rest *= step;
    for (; x.rest >= step; x.exp += stepexp) x.rest /= step;
}

}  // namespace

namespace rt {

void flout(double value) {
    if (isnan(value)) {
        rt::chouts(reinterpret_cast<const uint8_t *>("NAN"));
        return;
    }
    if (isinf(value)) {
        if (signbit(value)) fchout('-');
        rt::chouts(reinterpret_cast<const uint8_t *>("INF"));
        return;
    }
    bool negative = value < 0.0;
    conversion x{fabs(value), 0, 0, 15, style::fixed};
    if (dseg.form1 > 0) {
        fixpt(x, dseg.form1, negative);
        return;
    }
    if (dseg.form1 == 0) {
        x.how = style::scientific;
        normalise(x, 10.0, 1);
        fixpt(x, 2, negative);
    } else {
        x.how = style::engineering;
        normalise(x, 1000.0, 3);
        fixpt(x, 4, negative);
    }
    exponentout(x.exp);
}

}  // namespace rt

extern "C" {

void intr48(int32_t dev, double value) {
    dseg.nowdev = dev;
    rt::flout(value);
}

void intr52(int32_t places, int32_t decimals) {
    dseg.form1 = places;
    dseg.form2 = decimals;
}

}  // extern "C"
