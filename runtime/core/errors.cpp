// Run-time errors: one routine raises them all. A set trap bit ends the run
// with the error's number; a clear one lets the raising routine carry on with
// its fallback, and the number waits in errnum for intrinsic 22 or the report
// at the end of the process.
#include "core.h"
#include "devices/devices.h"
#include "numtext/numtext.h"

namespace {

constexpr const char *em0 = "\a\r\nRUN-TIME ERROR ";

// Entry N-1 is the text of error N.
constexpr const char *errmsg[15] = {
    ": DIV BY 0",        // 1
    ": OUT OF MEMORY",   // 2
    ": I/O",             // 3
    ": BAD OPCODE",      // 4
    ": BAD INTRINSIC",   // 5
    ": DIV BY 0.0",      // 6
    ": OVERFLOW",        // 7
    ": UNDERFLOW",       // 8
    ": FIX OVERFLOW",    // 9
    ": SQRT < 0.0",      // 10
    ": LOG <= 0.0",      // 11
    ": EXP OVERFLOW",    // 12
    ": OVERFLOW",        // 13
    ": ATAN2(0.0,0.0)",  // 14
    ": VIDEO MODE",      // 15
};

}  // namespace

namespace rt {

// The trap bit of error N is the bit shifted out last when traps is shifted
// right logically by N places. For N from 16 to 32 that is still a bit of the
// word; 0, negative numbers and numbers above 32 shift out no bit, so they are
// recorded and never end the run.
void error(int32_t n) {
    dseg.errnum = n;
    uint32_t places = static_cast<uint32_t>(n);
    if (places == 0 || places > 32) return;
    bool trapped = (static_cast<uint32_t>(dseg.traps) >> (places - 1)) & 1;
    if (trapped && inrun()) endrun(n);
}

// A number without a text (outside 1 to 15) is reported by number alone.
void report() {
    text(em0);
    dseg.nowdev = 0;
    intout(dseg.errnum);
    uint32_t n = static_cast<uint32_t>(dseg.errnum);
    if (n >= 1 && n <= 15) text(errmsg[n - 1]);
    crlf();
}

}  // namespace rt

extern "C" {

void intr17(int32_t bits) { dseg.traps = bits; }

int32_t intr22(void) {
    int32_t n = dseg.errnum;
    dseg.errnum = 0;
    return n;
}

}  // extern "C"
