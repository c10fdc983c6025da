// What a user's program does with its devices, for the fault sweep: console
// text, a buffered file of 3000 bytes and an unbuffered one of 40, the first
// read back and counted, 10 bytes to the printer and 600 through its block
// device, and a sound. The command line names the two files.
#include <pirt.h>

namespace {

void say(const char *s) {
    while (*s != 0) intr8(0, static_cast<uint8_t>(*s++));
}

// The next word of the command line as a compiled string.
void word(uint8_t (&w)[256]) {
    int n = 0;
    for (int32_t c = intr7(8); c != ' ' && c != 13 && c != 26 && n < 255; c = intr7(8))
        w[n++] = static_cast<uint8_t>(c);
    w[n > 0 ? n - 1 : 0] |= 0x80;
}

uint8_t pattern(int i) { return static_cast<uint8_t>('a' + i % 26); }

void writefile(const uint8_t *name, int32_t letter, int bytes) {
    int32_t fd = intr29(name, 1);
    intr24(fd, letter);
    intr14(3);
    for (int i = 0; i < bytes; ++i) intr8(3, pattern(i));
    intr15(3);
    intr32(fd);
}

}  // namespace

extern "C" int32_t progrm(void) {
    uint8_t a[256], b[256];
    word(a);
    word(b);
    say("console text\n");
    writefile(a, 'O', 3000);
    writefile(b, 'o', 40);
    int32_t fd = intr29(a, 0);
    intr24(fd, 'I');
    intr13(3);
    int32_t n = 0;
    for (int32_t c = intr7(3); c != 26; c = intr7(3)) n += c == pattern(n) ? 1 : 0;
    intr32(fd);
    say("read back ");
    intr11(0, n);
    say("\n");
    for (int i = 0; i < 10; ++i) intr8(2, pattern(i));
    intr14(5);
    for (int i = 0; i < 600; ++i) intr8(5, pattern(i));
    intr15(5);
    static const uint8_t beep[] = {'b', 'e', 'e', 'p', '.', 'w', 'a', 'v' | 0x80};
    intr103(beep);
    say("done\n");
    *reinterpret_cast<int32_t *>(heaplo) = 0;
    return 0;
}
