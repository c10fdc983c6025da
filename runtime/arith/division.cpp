// Integer division in software. udiv is restoring shift-and-subtract written
// out as 32 steps and entered at the step for the first shift that can
// subtract, so a division costs (leading zeros of d - leading zeros of n) + 1
// steps; small cases never reach the steps at all.
#include "arith.h"

#include "core/core.h"

namespace rt {

namespace {

// One step: compare with d shifted left by s, shift the outcome into the
// quotient and subtract when it fits. Written without a branch: the outcome
// is data, and a mispredicted jump per step would cost more than the step.
#define STEP(s)                                  \
    case s: {                                    \
        uint32_t fits = r >= (d << s);           \
        q = q << 1 | fits;                       \
        r -= (d << s) & (0u - fits);             \
    }                                            \
        [[fallthrough]]

// Invariant at step s: r < d << (s + 1), so the quotient bit of step s is
// the only one r can still give at that shift.
udivres steps(uint32_t n, uint32_t d, int k) {
    uint32_t q = 0, r = n;
    switch (k) {
        STEP(31); STEP(30); STEP(29); STEP(28); STEP(27); STEP(26); STEP(25); STEP(24);
        STEP(23); STEP(22); STEP(21); STEP(20); STEP(19); STEP(18); STEP(17); STEP(16);
        STEP(15); STEP(14); STEP(13); STEP(12); STEP(11); STEP(10); STEP(9);  STEP(8);
        STEP(7);  STEP(6);  STEP(5);  STEP(4);  STEP(3);  STEP(2);  STEP(1);  STEP(0);
    default:
        break;
    }
    return {q, r};
}

#undef STEP

}  // namespace

udivres udiv(uint32_t n, uint32_t d) {
    if (d == 0) {
        error(errdivzero);
        return {0, n};
    }
    if (d == 1) return {n, 0};
    if (n <= d) return n == d ? udivres{1, 0} : udivres{0, n};
    if ((d & (d - 1)) == 0) {
        int k = __builtin_ctz(d);
        return {n >> k, n & (d - 1)};
    }
    return steps(n, d, __builtin_clz(d) - __builtin_clz(n));
}

// The lowest digit first, one division a digit, then turned around.
int decimal(uint32_t v, char (&digits)[10]) {
    int n = 0;
    do {
        udivres d = udiv(v, 10);
        digits[n++] = static_cast<char>('0' + d.rem);
        v = d.quot;
    } while (v != 0);
    for (int i = 0, j = n - 1; i < j; ++i, --j) {
        char t = digits[i];
        digits[i] = digits[j];
        digits[j] = t;
    }
    return n;
}

}  // namespace rt

namespace {

uint32_t magnitude(int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    return v < 0 ? 0u - u : u;
}

int32_t withsign(uint32_t m, bool negative) {
    return static_cast<int32_t>(negative ? 0u - m : m);
}

}  // namespace

extern "C" {

// Returns: a / b truncated toward zero, and a - quot * b with a's sign.
pirt_divres sdiv(int32_t a, int32_t b) {
    rt::udivres m = rt::udiv(magnitude(a), magnitude(b));
    pirt_divres r = {withsign(m.quot, (a < 0) != (b < 0)), withsign(m.rem, a < 0)};
    dseg.remain = r.rem;
    return r;
}

pirt_divres sdivx(int32_t a, int32_t b) __attribute__((alias("sdiv")));

int32_t intr2(void) { return dseg.remain; }

}  // extern "C"
