// Real-number intrinsics: conversions checked for fit (error 9), the square
// root checked for a NaN (error 10), the rest straight from the math library.
#include <math.h>

#include "core/core.h"

namespace {

// The nearest integer in the current rounding mode, saturated at the ends of
// the 32-bit range, 0 for a NaN, as a saturating conversion instruction
// gives (x86's own gives 0x80000000); `fits` false in those cases. Tested
// here rather than by the floating-point flags, which not every target has.
int32_t saturated(double x, bool &fits) {
    fits = false;
    if (isnan(x)) return 0;
    double r = nearbyint(x);
    if (r > 2147483647.0) return INT32_MAX;
    if (r < -2147483648.0) return INT32_MIN;
    fits = true;
    return static_cast<int32_t>(r);
}

}  // namespace

extern "C" {

double intr49(int32_t n) { return n; }

int32_t intr50(double x) {
    bool fits;
    int32_t n = saturated(x, fits);
    if (!fits) rt::error(rt::errfixoverflow);
    return n;
}

double intr51(double x) { return fabs(x); }

double intr53(double x) {
    double r = sqrt(x);
    if (isnan(r)) rt::error(rt::errsqrt);
    return r;
}

double intr54(double x) { return log(x); }
double intr55(double x) { return exp(x); }
double intr56(double x) { return sin(x); }
double intr57(double y, double x) { return atan2(y, x); }
double intr58(double a, double b) { return fmod(a, b); }
double intr59(double x) { return log10(x); }
double intr60(double x) { return cos(x); }
double intr61(double x) { return tan(x); }
double intr62(double x) { return asin(x); }
double intr63(double x) { return acos(x); }
double intr64(double x) { return floor(x); }
double intr65(double x) { return ceil(x); }
double intr66(double a, double b) { return pow(a, b); }

}  // extern "C"
