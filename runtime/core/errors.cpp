// Run-time errors: one routine raises them all. A set trap bit ends the run
// with the error's number; a clear one lets the raising routine carry on with
// its fallback, and the number waits in errnum for intrinsic 22 or the report
// at the end of the process.
#include "core.h"

namespace {

// number, the report's text (each begins with a colon and a space)
struct errorrow {
    int32_t number;
    const char *text;
};
constexpr errorrow errmsg[] = {
    {rt::errdivzero, ": DIV BY 0"},
    {rt::errmemory, ": OUT OF MEMORY"},
    {rt::errio, ": I/O"},
    {rt::errbadopcode, ": BAD OPCODE"},
    {rt::errbadintrinsic, ": BAD INTRINSIC"},
    {rt::errrealdivzero, ": DIV BY 0.0"},
    {rt::erroverflow, ": OVERFLOW"},
    {rt::errunderflow, ": UNDERFLOW"},
    {rt::errfixoverflow, ": FIX OVERFLOW"},
    {rt::errsqrt, ": SQRT < 0.0"},
    {rt::errlog, ": LOG <= 0.0"},
    {rt::errexp, ": EXP OVERFLOW"},
    {rt::erroverflow2, ": OVERFLOW"},
    {rt::erratan2, ": ATAN2(0.0,0.0)"},
    {rt::errvideomode, ": VIDEO MODE"},
};

constexpr bool numberedinorder() {
    for (int i = 0; i < 15; ++i)
        if (errmsg[i].number != i + 1) return false;
    return true;
}
static_assert(sizeof errmsg / sizeof errmsg[0] == 15 && numberedinorder(),
              "row N-1 is error N, and there are exactly fifteen");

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

const char *errortext(int32_t n) {
    uint32_t i = static_cast<uint32_t>(n) - 1;
    return i < 15 ? errmsg[i].text : nullptr;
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
