// For the browser test: a program of the web page's ways, the first word of
// its command line (the page's ?args=) choosing one:
//   end42      a wait, then the result 42
//   abort42    a wait, then intrinsic 16 with 42
//   ctrlc      line input, which Ctrl-C ends (3)
//   name       a line read, "hello" and the line written, then 40 and its length
//   keystate   a spin on the key state until a key is held, then 7
//   mouse      a small mode, a spin on the mouse until the left button is down, then 8
//   clock      three seconds' spin on the microsecond clock, then 10
//   console    text only, no mode set; waits for a key, then 13
//   large      a 1920 x 1080 mode, a mark at (16, 16), waits for a key, then 11
//   pointer    a 640 x 480 mode; each left click drawn where the pointer is; a key, then 12
//   sound      a sound (beep.wav), waits for a key, then 14
//   files      data.txt (shipped with the page) written out, the runs counted
//              in kept/count; then 20 and the runs
//   crash      the C library's abort, as a failed assertion or a fault ends a program
//   frame      a small mode, a vertical-blank wait, then 9 (on the real clock too)
#include <pirt.h>
#include <stdlib.h>
#include <string.h>

namespace {

char word[64];

void readword() {
    size_t n = 0;
    for (int32_t c = intr7(8); c != ' ' && c != 13 && c != 26 && n + 1 < sizeof word; c = intr7(8))
        word[n++] = static_cast<char>(c);
    word[n] = 0;
}

bool is(const char *w) { return strcmp(word, w) == 0; }

void say(const char *s) { intr255(0, reinterpret_cast<const uint8_t *>(s)); }

int32_t filesway() {
    static const uint8_t data[] = {'d', 'a', 't', 'a', '.', 't', 'x', 't' | 0x80};
    int32_t in = intr29(data, 0);
    intr24(in, 'i');
    intr13(3);
    for (int32_t c = intr7(3); c != 26; c = intr7(3)) intr8(0, c);
    intr32(in);
    static const uint8_t count[] = {'k', 'e', 'p', 't', '/', 'c', 'o', 'u', 'n', 't' | 0x80};
    int32_t n = 0;
    intr17(0);  // a first run finds no count: not an error that ends it
    int32_t old = intr29(count, 0);
    intr22();
    intr17(-1);
    if (old >= 0) {
        intr24(old, 'i');
        intr13(3);
        n = intr10(3);
        intr32(old);
    }
    int32_t out = intr29(count, 1);
    intr24(out, 'o');
    intr14(3);
    intr11(3, n + 1);
    intr8(3, ' ');
    intr15(3);
    intr32(out);
    say("runs ");
    intr11(0, n + 1);
    intr9(0);
    intr7(1);
    return 20 + n + 1;
}

int32_t nameway() {
    char line[80];
    size_t n = 0;
    for (int32_t c = intr7(0); c != 13 && c != 26 && n + 1 < sizeof line; c = intr7(0)) line[n++] = static_cast<char>(c);
    line[n] = 0;
    say("hello ");
    say(line);
    intr9(0);
    return 40 + static_cast<int32_t>(n);
}

int32_t screenway() {
    if (is("large")) {
        intr84(1920, 1080, 16);
        for (int32_t y = 16; y < 24; ++y) {
            intr43(16, y);
            intr42(23, y, 0xFFFF);
        }
        intr98();
        intr7(1);
        return 11;
    }
    intr84(640, 480, 16);
    for (;;) {  // the pointer's clicks, drawn; a key ends it
        intr98();
        int32_t *m = intr86();
        if (m[2] & 1) {
            intr43(m[0] - 2, m[1]);
            intr42(m[0] + 2, m[1], 0xFFFF);
        }
        if (intr33()) break;
    }
    return 12;
}

}  // namespace

extern "C" int32_t progrm(void) {
    readword();
    int32_t result = 0;
    if (is("end42") || is("abort42")) {
        intr94(100000);
        if (is("abort42")) intr16(42);
        result = 42;
    } else if (is("ctrlc")) {
        for (int32_t c = intr7(0); c != 13 && c != 26; c = intr7(0)) {
        }
    } else if (is("keystate")) {
        for (int32_t first = intr93(); intr93() == first;) {
        }
        result = 7;
    } else if (is("name")) {
        result = nameway();
    } else if (is("mouse")) {
        intr84(320, 200, 16);
        intr85();
        while ((intr86()[2] & 1) == 0) {
        }
        result = 8;
    } else if (is("clock")) {
        for (int32_t start = intr82(); intr82() - start < 3000000;) {
        }
        result = 10;
    } else if (is("console")) {
        say("text only\r\n");
        intr7(1);
        result = 13;
    } else if (is("large") || is("pointer")) {
        result = screenway();
    } else if (is("sound")) {
        static const uint8_t beep[] = {'b', 'e', 'e', 'p', '.', 'w', 'a', 'v' | 0x80};
        intr103(beep);
        intr7(1);
        result = 14;
    } else if (is("files")) {
        result = filesway();
    } else if (is("frame")) {
        intr84(64, 48, 16);
        intr98();
        say("framed\r\n");
        result = 9;
    } else if (is("crash")) {
        abort();
    }
    *(int32_t *)heaplo = result;
    return result;
}
