// Keyboard services for full-screen programs: key hit, keys with extended
// keys as negative scan codes, the shift and lock state word, Ctrl-C capture
// and pushing a character into the terminal's input.
#include "keyboard.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/input.h>
#include <linux/kd.h>
#include <sys/ioctl.h>

#include "core/core.h"
#include "devices.h"
#include "platform/platform.h"

namespace rt {

namespace {

// Entry i is scan code i + 16: the bytes the Linux console's standard keymap
// sends after the escape, read big-endian; 0 is an unused code.
constexpr uint32_t scntbl[76] = {
    // 16..25: Alt+Q W E R T Y U I O P
    0x71, 0x77, 0x65, 0x72, 0x74, 0x79, 0x75, 0x69, 0x6F, 0x70,
    // 26..29: unused
    0, 0, 0, 0,
    // 30..38: Alt+A S D F G H J K L
    0x61, 0x73, 0x64, 0x66, 0x67, 0x68, 0x6A, 0x6B, 0x6C,
    // 39..43: unused
    0, 0, 0, 0, 0,
    // 44..50: Alt+Z X C V B N M
    0x7A, 0x78, 0x63, 0x76, 0x62, 0x6E, 0x6D,
    // 51..58: unused
    0, 0, 0, 0, 0, 0, 0, 0,
    // 59..63: F1..F5          [[A .. [[E
    0x5B5B41, 0x5B5B42, 0x5B5B43, 0x5B5B44, 0x5B5B45,
    // 64..68: F6..F10         [17~ [18~ [19~ [20~ [21~
    0x5B31377E, 0x5B31387E, 0x5B31397E, 0x5B32307E, 0x5B32317E,
    // 69 Pause [P, 70 unused, 71 Home [1~, 72 Up [A, 73 Page Up [5~
    0x5B50, 0, 0x5B317E, 0x5B41, 0x5B357E,
    // 74 unused, 75 Left [D, 76 keypad 5 [G, 77 Right [C, 78 unused
    0, 0x5B44, 0x5B47, 0x5B43, 0,
    // 79 End [4~, 80 Down [B, 81 Page Down [6~, 82 Insert [2~, 83 Delete [3~
    0x5B347E, 0x5B42, 0x5B367E, 0x5B327E, 0x5B337E,
    // 84..91: Shift+F1..F8    [25~ [26~ [28~ [29~ [31~ [32~ [33~ [34~
    0x5B32357E, 0x5B32367E, 0x5B32387E, 0x5B32397E,
    0x5B33317E, 0x5B33327E, 0x5B33337E, 0x5B33347E,
};
static_assert(scntbl[72 - 16] == 0x5B41 && scntbl[91 - 16] == 0x5B33347E);

}  // namespace

int32_t byteswaiting() {
    beforewait();
    int n = 0;
    pf::ioctl(0, FIONREAD, &n);
    return n;
}

bool keyhit() { return dseg.scancode != 0 || byteswaiting() > 0; }

namespace {

// The next byte of the sequence when one is waiting: the sequence never
// waits for a byte that has not come.
bool sequencebyte(uint32_t &v, uint8_t &b) {
    if (byteswaiting() <= 0) return false;
    b = readstd();
    v = v << 8 | b;
    return true;
}

}  // namespace

// The bytes of one sequence as the console sends them after the escape, no
// more: a letter (Alt and a key); or "[" and then "[" and a letter (F1 to
// F5), digits up to "~" (the editing and function keys), or one letter (the
// cursor keys, keypad 5, Pause). What follows it stays for the next read.
int32_t getscan() {
    uint32_t v = 0;
    uint8_t b;
    if (sequencebyte(v, b) && b == '[' && sequencebyte(v, b)) {
        if (b == '[')
            sequencebyte(v, b);
        else
            while (b >= '0' && b <= '9' && sequencebyte(v, b)) {
            }
    }
    for (int i = 0; i < 76; ++i)
        if (scntbl[i] == v) return i + 16;
    return 0;
}

int32_t keybyte() {
    int32_t c = readstd();
    return c == 127 ? 8 : c;
}

key readkey() {
    int32_t c = keybyte();
    if (c == 27 && byteswaiting() > 0) return {0, getscan(), true};
    return {c, 0, false};
}

}  // namespace rt

namespace {

bool keydown(int code) { return (dseg.keys[code / 8] >> (code % 8)) & 1; }

// Key state word: bit, then the Linux key codes that set it.
struct keybit {
    int bit;
    int code1, code2;
};
constexpr keybit keybits[] = {
    {0, KEY_RIGHTSHIFT, 0}, {1, KEY_LEFTSHIFT, 0}, {2, KEY_LEFTCTRL, KEY_RIGHTCTRL},
    {3, KEY_LEFTALT, KEY_RIGHTALT},
    {8, KEY_RIGHT, 0},  {9, KEY_DOWN, 0},  {10, KEY_LEFT, 0}, {11, KEY_UP, 0},
    {12, KEY_L, 0},     {13, KEY_K, 0},    {14, KEY_J, 0},    {15, KEY_I, 0},
    {16, KEY_D, 0},     {17, KEY_S, 0},    {18, KEY_A, 0},    {19, KEY_W, 0},
    {30, KEY_SPACE, 0}, {31, KEY_ESC, 0},
};

static_assert(EVIOCGKEY(sizeof dseg.keys) == 0x80104518);

}  // namespace

namespace {

bool bitset(const uint8_t *bits, int bit) { return (bits[bit / 8] >> (bit % 8)) & 1; }

// True when the event device on fd has keys of a keyboard: left Shift and A.
bool haskeyboardkeys(int fd) {
    uint8_t keys[KEY_MAX / 8 + 1] = {};
    if (pf::ioctl(fd, EVIOCGBIT(EV_KEY, sizeof keys), keys) < 0) return false;
    return bitset(keys, KEY_LEFTSHIFT) && bitset(keys, KEY_A);
}

// /dev/input/eventN, N from 0 to 99.
int openevent(int n) {
    char path[20] = "/dev/input/event";
    int at = 16;
    if (n >= 10) path[at++] = static_cast<char>('0' + n / 10);
    path[at++] = static_cast<char>('0' + n % 10);
    path[at] = 0;
    return rt::uninterrupted([&] { return pf::open(path, O_RDONLY); });
}

}  // namespace

namespace rt {

// Input devices are numbered in the order the kernel finds them: a Pi's
// HDMI remote-control inputs, a power button and others may come before
// the keyboard. event0 is taken when it has a keyboard's keys (or when no
// device answers the question), else the first event device that has them.
int openkeyboard() {
    int first = openevent(0);
    if (first >= 0 && haskeyboardkeys(first)) return first;
    // The kernel gives each new device the lowest free number, so the
    // numbers in use have few gaps (one unplugged device leaves one): the
    // search ends after four missing numbers in a row.
    for (int n = 1, missing = 0; n < 32 && missing < 4; ++n) {
        int fd = openevent(n);
        missing = fd < 0 && errno == ENOENT ? missing + 1 : 0;
        if (fd < 0) continue;  // missing, or there but not to be opened by this user
        if (haskeyboardkeys(fd)) {
            if (first >= 0) pf::close(first);
            return fd;
        }
        pf::close(fd);
    }
    return first;
}

}  // namespace rt

extern "C" {

int32_t intr33(void) { return rt::keyhit() ? -1 : 0; }

// Pause holds the program until the next key, which is dropped.
int32_t intr89(void) {
    rt::key k = rt::readkey();
    if (k.scan == rt::scanpause) {
        intr89();
        return 0;
    }
    return k.sequence ? -k.scan : k.c;
}

int32_t intr93(void) {
    uint8_t leds = 0;
    pf::ioctl(0, KDGKBLED, &leds);
    pf::ioctl(dseg.kdfd, EVIOCGKEY(sizeof dseg.keys), dseg.keys);
    uint32_t word = static_cast<uint32_t>(leds & 0x0F) << 4;
    for (const keybit &k : keybits)
        if (keydown(k.code1) || (k.code2 != 0 && keydown(k.code2))) word |= 1u << k.bit;
    return static_cast<int32_t>(word);
}

void intr75(int32_t flag) { dseg.cinflag = flag != 0 ? -1 : 0; }

int32_t intr76(void) {
    int32_t f = dseg.ctcflag;
    dseg.ctcflag = 0;
    return f;
}

int32_t intr96(int32_t ch) {
    char b = static_cast<char>(ch);
    pf::ioctl(0, TIOCSTI, &b);
    return ch;
}

}  // extern "C"
