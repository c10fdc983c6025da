// Ways for a process to go, chosen by its first argument: it hides the
// cursor, says "ready" and then waits for keys (to be ended by a signal or a
// hang-up, at once or after half a second), ends itself with a fault, ends
// normally, asks twice for a sound, or writes console text
// and a file with its standard descriptors closed.
#include <pirt.h>

#include <signal.h>
#include <stdlib.h>

namespace {

void say(const char *s) {
    while (*s != 0) intr8(0, static_cast<uint8_t>(*s++));
}

}  // namespace

extern "C" int32_t progrm(void) {
    char mode[32] = {0};
    for (int i = 0; i < 31; ++i) {
        int32_t c = intr7(8);
        if (c == ' ' || c == 13 || c == 26) break;
        mode[i] = static_cast<char>(c);
    }
    auto is = [&](const char *m) {
        for (int i = 0;; ++i) {
            if (mode[i] != m[i]) return false;
            if (m[i] == 0) return true;
        }
    };
    if (is("files")) {  // the next word names a file to write
        say("console text");
        char name[256] = {0};
        for (int i = 0; i < 254; ++i) {
            int32_t c = intr7(8);
            if (c == ' ' || c == 13 || c == 26) break;
            name[i] = static_cast<char>(c);
        }
        name[255] = 0;
        int32_t fd = intr29(reinterpret_cast<const uint8_t *>(name), 1);
        intr24(fd, 'o');
        intr14(3);
        intr8(3, 'x');
        intr32(fd);
        intr7(1);  // standard input: nothing there
        return 0;
    }
    intr88(0);
    say("ready\n");
    if (is("hide")) return 0;
    if (is("sound")) {  // a sound with no player on the search path
        static const uint8_t tune[] = {'t', 'u', 'n', 'e', '.', 'm', 'p', '3' | 0x80};
        intr103(tune);
        intr103(tune);
        return 0;
    }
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
