// Ways for a process to go, chosen by its first argument: it hides the
// cursor, says "ready" and then waits for keys (to be ended by a signal or a
// hang-up, at once or after half a second), ends itself with a fault, ends
// normally, asks twice for a sound, or writes console text
// and a file with its standard descriptors closed. "keep FILE WAY" first
// leaves 890 bytes waiting in device 3's buffer for FILE, then goes WAY;
// "onekey" echoes one key; "full" leaves bytes for /dev/full, which the end
// cannot write; "linger" ends normally and then stays a second
// in the C library's exit, after the end sequence.
#include <pirt.h>

#include <signal.h>
#include <stdlib.h>
#include <time.h>

namespace {

void say(const char *s) {
    while (*s != 0) intr8(0, static_cast<uint8_t>(*s++));
}

// The next word of the command line.
void word(char (&w)[256]) {
    for (int i = 0; i < 255; ++i) {
        int32_t c = intr7(8);
        if (c == ' ' || c == 13 || c == 26) {
            w[i] = 0;
            return;
        }
        w[i] = static_cast<char>(c);
    }
    w[255] = 0;
}

// A second in exit, whatever signals come meanwhile.
void pause() {
    timespec end;
    clock_gettime(CLOCK_MONOTONIC, &end);
    end.tv_sec += 1;
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &end, nullptr) != 0) {
    }
}

char mode[256];

bool is(const char *m) {
    for (int i = 0;; ++i) {
        if (mode[i] != m[i]) return false;
        if (m[i] == 0) return true;
    }
}

// The ways that end before the console is touched: true when the mode was
// one of them (and *result its end).
bool earlyway(int32_t *result) {
    *result = 0;
    if (is("files")) {  // the next word names a file to write
        say("console text");
        char name[256];
        word(name);
        int32_t fd = intr29(reinterpret_cast<const uint8_t *>(name), 1);
        intr24(fd, 'o');
        intr14(3);
        intr8(3, 'x');
        intr32(fd);
        intr7(1);  // standard input: nothing there
        return true;
    }
    if (is("full")) {  // output the end of the run cannot write
        static const uint8_t full[] = {'/', 'd', 'e', 'v', '/', 'f', 'u', 'l', 'l' | 0x80};
        intr24(intr29(full, 1), 'O');
        intr14(3);
        say("ready\n");
        for (int i = 0; i < 10; ++i) intr8(3, 'z');
        return true;
    }
    if (is("linger")) {
        atexit(pause);
        say("ready\n");
        return true;
    }
    return false;
}

// The ways a signal or a fault ends, else a wait for keys for ever.
[[noreturn]] void dyingway() {
    if (is("segv")) {
        volatile uintptr_t bad = 16;  // a pointer to no memory
        *reinterpret_cast<volatile int *>(bad) = 1;
    }
    if (is("bus")) raise(SIGBUS);
    if (is("fpe")) raise(SIGFPE);
    if (is("ill")) __builtin_trap();
    if (is("abort")) abort();
    if (is("late")) intr94(500000);  // not in a read when the terminal goes
    for (;;) intr7(1);
}

}  // namespace

extern "C" int32_t progrm(void) {
    word(mode);
    if (is("keep")) {  // leaves bytes waiting for the file named next, then goes the way after it
        char name[256];
        word(name);
        int32_t fd = intr29(reinterpret_cast<const uint8_t *>(name), 1);
        intr24(fd, 'O');
        intr14(3);
        for (int i = 0; i < 890; ++i) intr8(3, 'a' + i % 26);
        word(mode);
    }
    int32_t result;
    if (earlyway(&result)) return result;
    intr88(0);
    say("ready\n");
    if (is("onekey")) {
        int32_t k = intr7(1);
        say("KEY ");
        intr11(0, k);
        say("\n");
        return 0;
    }
    if (is("hide")) return 0;
    if (is("flood")) {  // the console written for ever, the cursor hidden: a reader who stops stalls it
        for (;;) intr8(0, 'x');
    }
    if (is("sound")) {  // a sound with no player on the search path
        static const uint8_t tune[] = {'t', 'u', 'n', 'e', '.', 'm', 'p', '3' | 0x80};
        intr103(tune);
        intr103(tune);
        return 0;
    }
    dyingway();
}
