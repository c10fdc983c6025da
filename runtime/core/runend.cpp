// How a run begins and ends. startqox records the stack mark; every way of
// ending a run (the program's return, a trapped error, intrinsic 16, Ctrl-C,
// intrinsic 6) comes back to it through one longjmp. Nothing on the way may
// need a destructor, which is why the runtime is built without exceptions.
// The rerun flag, which intrinsic 6 sets, lives here with it.
#include <setjmp.h>
#include <stdlib.h>

#include "core.h"
#include "platform/platform.h"

namespace {

jmp_buf mark;
bool active;             // a run is between its mark and its end
int32_t endvalue;        // carried by the jump: longjmp cannot carry 0
bool again;              // the jump came from intrinsic 6

[[noreturn]] void unwind(int32_t value, bool rerun) {
    if (!active) {
        // Only a test can get here, by calling an intrinsic outside a run.
        static const char said[] = "pirt: a run ended while no run was active\n";
        (void)pf::write(2, said, sizeof said - 1);
        abort();
    }
    endvalue = value;
    again = rerun;
    longjmp(mark, 1);
}

}  // namespace

namespace {

void (*waitroutine)() = nullptr;

}  // namespace

namespace rt {

void beforewait() {
    if (waitroutine != nullptr) waitroutine();
}

void setbeforewait(void (*routine)()) { waitroutine = routine; }

int32_t startqox(entry_t entry, bool *rerun) {
    again = false;
    if (setjmp(mark) == 0) {
        dseg.stkptr = __builtin_frame_address(0);
        active = true;
        endvalue = entry();
    }
    active = false;
    *rerun = again;
    return endvalue;
}

void endrun(int32_t value) { unwind(value, false); }

bool inrun() { return active; }

}  // namespace rt

extern "C" {

void intr16(int32_t value) { rt::endrun(value); }

void intr6(void) {
    dseg.rerunf = -1;
    unwind(0, true);
}

int32_t intr19(void) { return dseg.rerunf; }

void intr25(int32_t flag) { dseg.rerunf = flag; }

}  // extern "C"
