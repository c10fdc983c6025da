// The text console, devices 0 and 1: standard output for writing, the
// keyboard on standard input (in raw mode) for reading. Every byte is one
// system call, so output shows at once and echo follows each key. The
// runtime's own messages (text, crlf) go the same way, past the devices.
//
// conout keeps the graphics pen in step with the text cursor, 8 pixels per
// character and 16 per line, so console text and drawing can be placed
// together. The 16 is the console's own line, the text screen's 8 x 16 cell,
// not the graphics font's height (fontheight, device 6), which a mode set
// changes. Device 0 edits whole lines with echo; device 1 hands out raw keys,
// an extended key as 0 followed by its scan code.
#include "devices.h"

#include <errno.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <initializer_list>

#include "arith/arith.h"
#include "core/core.h"
#include "keyboard.h"
#include "platform/platform.h"
#include "system/system.h"

namespace {

bool cursorhidden;  // the runtime's last word to the console's cursor

}  // namespace

namespace rt {

// A console that takes no more (output to a full disk, a closed pipe) is
// error 3: the program's report did not reach anyone.
void putcharnow(uint8_t b) {
    if (writeall(1, &b, 1) != 1) error(errio);
}

void text(const char *s) {
    for (; *s != 0; ++s) putcharnow(static_cast<uint8_t>(*s));
}

void crlf() {
    putcharnow(13);
    putcharnow(10);
}

void cursor(bool show) {
    cursorhidden = !show;
    text("\033[?25");
    putcharnow(show ? 'h' : 'l');
}

namespace {

// A terminal that answers a read with an error or nothing has hung up:
// the person is gone and no key will come. A read under way when the
// terminal goes fails with EIO; every later one finds the hung-up terminal,
// which reads as nothing and fails every request with EIO. (A pipe's or a
// file's end is just the end: the request fails with ENOTTY.)
bool hungup(ssize_t n) {
    if (n < 0) return errno == EIO;
    struct termios t;
    return pf::ioctl(0, TCGETS, &t) == 0 || errno == EIO;
}

}  // namespace

uint8_t readstd() {
    beforewait();
    uint8_t b = 0;
    ssize_t n = uninterrupted([&] { return pf::read(0, &b, 1); });
    if (n == 1) return b;
    // Asking again would spin for ever: the run ends as a hang-up ends a
    // process, with status 129, through the end sequence.
    if (hungup(n) && inrun()) endrun(hangupstatus);
    return 0;
}

bool hiddencursor() { return cursorhidden; }

int32_t conout(int32_t c) {
    uint8_t b = static_cast<uint8_t>(c);
    switch (b) {
    case 12:  // form feed: clear the screen, cursor home
        text("\033[2J\033[1;1H");
        dseg.penx = 0;
        dseg.peny = 0;
        return 0;
    case 7:  // bell: a silent tone of two ticks
        tone(2);
        return 0;
    case 10:
        putcharnow(b);
        dseg.penx = 0;
        dseg.peny = wrapadd(dseg.peny, 16);
        return 0;
    }
    putcharnow(b);
    switch (b) {
    case 13: dseg.penx = 0; break;
    case 9: dseg.penx = wrapadd(dseg.penx & ~63, 64); break;
    case 8: dseg.penx = wrapadd(dseg.penx, -8); break;
    default: dseg.penx = wrapadd(dseg.penx, 8); break;
    }
    return 0;
}

// Raw key. An extended key arrives as an escape with more bytes waiting: it
// is returned as 0 now and its scan code at the next call.
int32_t chin1(int32_t) {
    if (dseg.scancode != 0) {
        int32_t code = dseg.scancode;
        dseg.scancode = 0;
        return code;
    }
    key k = readkey();
    int32_t c = k.sequence ? 0 : k.c == 0 ? endofinput : k.c;
    dseg.scancode = k.scan;
    dseg.lastch = c;
    if (c == 3) {
        // Outside a run (the key wait at the end) Ctrl-C is just a key.
        if (dseg.cinflag == 0) {
            if (inrun()) endrun(3);
        } else {
            dseg.ctcflag = -1;
        }
    }
    if (c == 0 && dseg.scancode == scanpause) {
        // Pause holds the program until the next key, which is swallowed.
        dseg.scancode = 0;
        chin1(0);
        dseg.scancode = 0;
        return 0;
    }
    return c;
}

int32_t openi1(int32_t) {
    dseg.scancode = 0;
    while (keyhit()) readstd();
    return 0;
}

int32_t openi0(int32_t) {
    dseg.kbbufsiz = 0;
    dseg.kbinx = 0;
    return openi1(0);
}

namespace {

constexpr int linemax = 127;  // characters of a line, its terminator not counted

// A control character was echoed as two characters (^A): erase both.
void erase(uint8_t e) {
    int times = e < 32 ? 2 : 1;
    for (uint8_t b : {8, 32, 8})
        for (int i = 0; i < times; ++i) putcharnow(b);
}

void echo(uint8_t c) {
    if (c < 32 && c != 9) {
        putcharnow('^');
        putcharnow(static_cast<uint8_t>(c + 64));
    } else {
        putcharnow(c);
    }
}

// Edits one line into kbbuf; returns its length, terminator included.
int32_t editline() {
    int32_t n = 0;
    for (;;) {
        int32_t c = chin1(0);
        // An extended key does nothing in a line: its 0 goes, and its scan
        // code with it. A sequence the table does not know (and Pause) leave
        // no code pending, and the key after them is not swallowed.
        if (c == 0) {
            if (dseg.scancode != 0) chin1(0);
            continue;
        }
        if (c == 8) {
            if (n > 0) erase(dseg.kbbuf[--n]);
            continue;
        }
        if (c == 13 || c == 10 || c == endofinput) {
            dseg.kbbuf[n++] = static_cast<uint8_t>(c);
            putcharnow(static_cast<uint8_t>(c));
            if (c != 10) putcharnow(10);
            return n;
        }
        if (n == linemax) continue;
        dseg.kbbuf[n++] = static_cast<uint8_t>(c);
        echo(static_cast<uint8_t>(c));
    }
}

}  // namespace

int32_t chin0(int32_t) {
    if (dseg.kbinx >= dseg.kbbufsiz) {
        int32_t n = editline();
        dseg.penx = 0;
        dseg.peny = wrapadd(dseg.peny, 16);
        dseg.kbbufsiz = n;
        dseg.kbinx = 0;
    }
    int32_t c = dseg.kbbuf[dseg.kbinx++];
    dseg.lastch = c;
    return c;
}

namespace {

// A decimal number as the integer writer puts it on device 0: through conout,
// "-" first for a negative one.
void condecimal(int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    if (v < 0) {
        conout('-');
        u = 0u - u;
    }
    char digits[10];
    int n = decimal(u, digits);
    for (int i = 0; i < n; ++i) conout(digits[i]);
}

}  // namespace

}  // namespace rt

extern "C" {

void intr23(int32_t column, int32_t row) {
    rt::putcharnow(27);
    rt::putcharnow('[');
    dseg.nowdev = rt::devlines;
    rt::condecimal(rt::wrapadd(row, 1));
    rt::putcharnow(';');
    rt::condecimal(rt::wrapadd(column, 1));
    rt::putcharnow('H');
    dseg.penx = rt::wrapmul(column, 8);
    dseg.peny = rt::wrapmul(row, dseg.fontheight);
}

void intr88(int32_t show) { rt::cursor(show != 0); }

}  // extern "C"
