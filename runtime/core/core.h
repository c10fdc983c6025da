// The ground every subsystem stands on: errors, the end of a run, the frame
// and heap area's reset, the codes every device shares, and 32-bit wrapping
// arithmetic. It depends on the platform seam alone.
#pragma once

#include <errno.h>
#include <stdint.h>
#include <string.h>

#include "pirt.h"

namespace rt {

// The character a read gives at the end of its input, on every device that
// has an end.
constexpr int32_t endofinput = 26;

// Device numbers: the low byte of nowdev.
enum device : int32_t {
    devlines = 0,       // console, edited lines
    devkeys = 1,        // console, raw keys
    devprinter = 2,     // printer, each byte at once
    devfile = 3,        // file
    devprinterbuf = 5,  // printer, in blocks
    devscreen = 6,      // graphics screen
    devring = 8,        // string ring
    lastdevice = 8,
};

// ---- errors ---------------------------------------------------------------

// The error numbers; errortext has the report's text of each.
enum errornumber : int32_t {
    errdivzero = 1,
    errmemory = 2,
    errio = 3,
    errbadopcode = 4,
    errbadintrinsic = 5,
    errrealdivzero = 6,
    erroverflow = 7,
    errunderflow = 8,
    errfixoverflow = 9,
    errsqrt = 10,
    errlog = 11,
    errexp = 12,
    erroverflow2 = 13,
    erratan2 = 14,
    errvideomode = 15,
};

// Records error n; ends the run when its trap bit is set and a run is active.
void error(int32_t n);

// The report's text of error n (": DIV BY 0"), or null outside 1 to 15.
const char *errortext(int32_t n);

// ---- runs -----------------------------------------------------------------

using entry_t = int32_t (*)(void);

// Records the stack mark and calls entry; returns the end value however the
// run ends. Sets *again when the run ended through intrinsic 6.
int32_t startqox(entry_t entry, bool *again);

// Abandons the run: back to startqox with the end value.
[[noreturn]] void endrun(int32_t endvalue);

// True between the stack mark of a run and its end: only then can a run end.
bool inrun();

// The frame and heap area of a new run: the heap pointer at its start, the
// limit 64 MiB above.
void restart();

// The state record, the frame and heap area and the static buffers back to
// process start.
void resetcore();

// The pixels saved under the mouse pointer, a word each, row by row: a
// buffer of the state record's, outside it.
extern uint32_t mousebg[252];

// ---- waiting ------------------------------------------------------------------

// Called where the program is about to wait or read input (a key, the mouse,
// a delay): the graphics screen then shows what was drawn, if it has to
// present it (an emulated screen). setbeforewait sets the routine.
void beforewait();
void setbeforewait(void (*routine)());

// ---- small helpers ----------------------------------------------------------

// Writes all n bytes, going on after an interrupted or short write; the
// count written, n unless a real failure came first.
size_t writeall(int fd, const void *data, size_t n);
// The same from a fatal signal's handler, where nothing may wait: the bytes
// the descriptor takes at once, the rest dropped. Async-signal-safe.
size_t writenowait(int fd, const void *data, size_t n);

// The descriptors the runtime holds for itself (the screen's, the display
// card's, the mouse's, the keyboard's, the printer's), which a program may
// not close: the next file it opened would take the number, and the runtime
// would close or draw into the program's file.
void ownfd(int fd);
void disownfd(int fd);  // closed by the runtime, or no longer its own
bool ownedfd(int fd);

// A system call made again for as long as a signal interrupts it (EINTR):
// job control, the emulated screen's timer and a player ending all send
// signals, and a read, an open or a terminal request they cut short has
// not failed.
template <typename Call>
auto uninterrupted(Call call) {
    for (;;) {
        auto r = call();
        if (!(r == -1 && errno == EINTR)) return r;
    }
}

// 32-bit arithmetic that wraps, as the machine's does.
inline int32_t wrapadd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t wrapmul(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// A 32-bit word at any byte address.
inline uint32_t loadword(const uint8_t *p) {
    uint32_t w;
    memcpy(&w, p, 4);
    return w;
}
inline void storeword(uint8_t *p, uint32_t w) { memcpy(p, &w, 4); }

// An address as the 32-bit word the runtime hands out, and back.
inline uint32_t addr(const void *p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }
inline uint8_t *ptr(uint32_t a) { return reinterpret_cast<uint8_t *>(static_cast<uintptr_t>(a)); }

// The first word of the level-0 frame: the program's result, the exit status.
inline int32_t &resultcell() { return *reinterpret_cast<int32_t *>(heaplo); }

}  // namespace rt
