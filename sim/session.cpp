// A reproducible session: the virtual clock, the input script and the
// pictures compared (session.h).
#include "session.h"

#include <ctype.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <stdint.h>
#include <unistd.h>

#define STB_IMAGE_STATIC  // its own copy: a test program may hold another
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO_WARNINGS
#include <stb_image.h>
#include <stb_image_write.h>

#include "sim.h"

namespace {

enum class clockkind { real, fast, virt };
enum class what { keys, press, release, mouse, shot, hangup };

constexpr size_t textmax = 256, inputmax = 1 << 16, pathmax = 4096;

// (Plain arrays and C strings here: C programs link the simulated platform
// without the C++ library.)
struct event {
    bool byframe;
    int64_t when;  // the frame number, or milliseconds
    what kind;
    char text[textmax];  // the bytes of keys, the name of a shot
    size_t length;       // of text
    int code;            // the key of press and release
    int dx, dy, buttons;
    int line;
};

constexpr int64_t second = 1000000000, frametime = second / 60;
constexpr int64_t defaultepoch = 946684800;  // 2000-01-01 00:00:00 UTC

struct state {
    bool started;
    clockkind clock;
    int64_t epoch;
    int64_t vns;  // the virtual clock: nanoseconds since the session began
    timespec realstart;
    uint64_t frames;
    event *script;
    size_t events, next;
    bool scripted, hungup;
    char input[inputmax];  // bytes waiting on the console's input, from inputat
    size_t inputat, inputend;
    char folder[pathmax], expect[pathmax];
    bool haveterminal;
    termios found;
} st;

bool endswith(const char *s, const char *end) {
    size_t n = strlen(s), k = strlen(end);
    return n >= k && strcmp(s + n - k, end) == 0;
}

[[noreturn]] void mistake(const char *file, int line, const char *what) {
    fprintf(stderr, "PIRT_SIM_INPUT: %s:%d: %s\n", file, line, what);
    exit(2);
}

// ---- the script -------------------------------------------------------------

struct keyname {
    const char *name;
    int code;
};
// The Linux key codes (linux/input-event-codes.h) a script names most.
constexpr keyname keynames[] = {
    {"ESC", 1},        {"1", 2},          {"2", 3},          {"3", 4},         {"4", 5},          {"5", 6},
    {"6", 7},          {"7", 8},          {"8", 9},          {"9", 10},        {"0", 11},         {"BACKSPACE", 14},
    {"TAB", 15},       {"Q", 16},         {"W", 17},         {"E", 18},        {"R", 19},         {"T", 20},
    {"Y", 21},         {"U", 22},         {"I", 23},         {"O", 24},        {"P", 25},         {"ENTER", 28},
    {"LEFTCTRL", 29},  {"A", 30},         {"S", 31},         {"D", 32},        {"F", 33},         {"G", 34},
    {"H", 35},         {"J", 36},         {"K", 37},         {"L", 38},        {"LEFTSHIFT", 42}, {"Z", 44},
    {"X", 45},         {"C", 46},         {"V", 47},         {"B", 48},        {"N", 49},         {"M", 50},
    {"RIGHTSHIFT", 54}, {"LEFTALT", 56},  {"SPACE", 57},     {"CAPSLOCK", 58}, {"F1", 59},        {"F2", 60},
    {"F3", 61},        {"F4", 62},        {"F5", 63},        {"F6", 64},       {"F7", 65},        {"F8", 66},
    {"F9", 67},        {"F10", 68},       {"RIGHTCTRL", 97}, {"RIGHTALT", 100}, {"HOME", 102},    {"UP", 103},
    {"PAGEUP", 104},   {"LEFT", 105},     {"RIGHT", 106},    {"END", 107},     {"DOWN", 108},     {"PAGEDOWN", 109},
    {"INSERT", 110},   {"DELETE", 111},
};

int keycode(const char *word) {
    if (*word != 0 && strspn(word, "0123456789") == strlen(word)) {
        int n = atoi(word);
        return n < 128 ? n : -1;  // the key state holds codes 0 to 127
    }
    if (strncmp(word, "KEY_", 4) != 0) return -1;
    for (const keyname &k : keynames)
        if (strcmp(word + 4, k.name) == 0) return k.code;
    return -1;
}

// The quoted text from p on into ev's text, its escapes as in C; false
// when it is not one or is too long.
bool quoted(const char *&p, event &ev) {
    if (*p != '"') return false;
    for (++p; *p != '"'; ++p) {
        if (*p == 0 || ev.length == textmax) return false;
        char c = *p;
        if (c == '\\') {
            switch (*++p) {
            case 'r': c = '\r'; break;
            case 'n': c = '\n'; break;
            case 'e': c = '\033'; break;
            case 't': c = '\t'; break;
            case '\\': c = '\\'; break;
            case '"': c = '"'; break;
            case 'x': {
                int v = 0, digits = 0;
                for (; digits < 2 && isxdigit(static_cast<unsigned char>(p[1])); ++digits, ++p)
                    v = v * 16 + (isdigit(static_cast<unsigned char>(p[1])) ? p[1] - '0' : (p[1] | 0x20) - 'a' + 10);
                if (digits == 0) return false;
                c = static_cast<char>(v);
                break;
            }
            default: return false;
            }
        }
        ev.text[ev.length++] = c;
    }
    ++p;
    return true;
}

// The next word from p into w (at most textmax - 1 bytes); empty at the end.
const char *word(const char *&p, char (&w)[textmax]) {
    while (*p == ' ' || *p == '\t') ++p;
    size_t n = 0;
    for (; *p != 0 && *p != ' ' && *p != '\t'; ++p)
        if (n + 1 < textmax) w[n++] = *p;
    w[n] = 0;
    return w;
}

bool number(const char *w, int64_t lo, int64_t hi, int64_t &v) {
    char *end;
    v = strtoll(w, &end, 10);
    return *w != 0 && *end == 0 && v >= lo && v <= hi;
}

// One line of the script into ev; the mistake's text, or null.
const char *parse(const char *p, event &ev) {
    char w[textmax];
    if (strcmp(word(p, w), "frame") == 0) {
        ev.byframe = true;
        if (!number(word(p, w), 0, INT64_MAX / 2, ev.when)) return "\"frame\" wants a frame number";
    } else if (!number(w, 0, INT64_MAX / 2000000, ev.when) || strcmp(word(p, w), "ms") != 0) {
        return "a line begins with \"frame N\" or \"N ms\"";
    }
    word(p, w);
    while (*p == ' ' || *p == '\t') ++p;
    if (strcmp(w, "keys") == 0) {
        ev.kind = what::keys;
        if (!quoted(p, ev)) return "\"keys\" wants a quoted text (at most 256 bytes)";
    } else if (strcmp(w, "press") == 0 || strcmp(w, "release") == 0) {
        ev.kind = w[0] == 'p' ? what::press : what::release;
        ev.code = keycode(word(p, w));
        if (ev.code < 0) return "a key is a Linux key name (KEY_LEFTSHIFT) or a number below 128";
    } else if (strcmp(w, "mouse") == 0) {
        ev.kind = what::mouse;
        int64_t dx, dy;
        if (!number(word(p, w), -255, 255, dx) || !number(word(p, w), -255, 255, dy))
            return "\"mouse\" wants DX DY, each -255 to 255";
        ev.dx = static_cast<int>(dx), ev.dy = static_cast<int>(dy);
        for (word(p, w); *w != 0; word(p, w)) {
            if (strcmp(w, "left") == 0) ev.buttons |= 1;
            else if (strcmp(w, "right") == 0) ev.buttons |= 2;
            else if (strcmp(w, "middle") == 0) ev.buttons |= 4;
            else return "a mouse button is left, right or middle";
        }
    } else if (strcmp(w, "shot") == 0) {
        ev.kind = what::shot;
        word(p, w);
        if (strlen(w) < 5 || !endswith(w, ".png") || strchr(w, '/') != nullptr)
            return "\"shot\" wants a file name ending in .png, without a folder";
        snprintf(ev.text, sizeof ev.text, "%s", w);
    } else if (strcmp(w, "hangup") == 0) {
        ev.kind = what::hangup;
    } else {
        return "the event is one of keys, press, release, mouse, shot, hangup";
    }
    if (*word(p, w) != 0) return "more on the line than the event takes";
    return nullptr;
}

void readscript(const char *path) {
    FILE *f = fopen(path, "r");
    if (f == nullptr) {
        fprintf(stderr, "PIRT_SIM_INPUT: %s: %s\n", path, strerror(errno));
        exit(2);
    }
    const char *slash = strrchr(path, '/');
    snprintf(st.folder, sizeof st.folder, "%.*s", slash != nullptr ? int(slash - path) : 1, slash != nullptr ? path : ".");
    char text[4096];
    int line = 0;
    int64_t lastframe = 0, lastms = 0;
    size_t room = 0;
    while (fgets(text, sizeof text, f) != nullptr) {
        ++line;
        text[strcspn(text, "\r\n")] = 0;
        // A comment is a "#" outside a quoted text.
        bool inquote = false;
        for (char *c = text; *c != 0; ++c) {
            if (*c == '\\' && inquote && c[1] != 0) ++c;
            else if (*c == '"') inquote = !inquote;
            else if (*c == '#' && !inquote) *c = 0;
        }
        if (text[strspn(text, " \t")] == 0) continue;
        if (st.events == room) {
            room = room ? 2 * room : 64;
            st.script = static_cast<event *>(realloc(st.script, room * sizeof(event)));
            if (st.script == nullptr) mistake(path, line, "no memory for the script");
        }
        event &ev = st.script[st.events];
        memset(&ev, 0, sizeof ev);
        ev.line = line;
        if (const char *bad = parse(text, ev)) mistake(path, line, bad);
        int64_t &last = ev.byframe ? lastframe : lastms;
        if (ev.when < last) mistake(path, line, "events come in the order of their times");
        last = ev.when;
        ++st.events;
    }
    fclose(f);
}

// ---- the clock ----------------------------------------------------------------

int64_t realelapsed() {
    timespec now;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return (int64_t{now.tv_sec} - st.realstart.tv_sec) * second + (now.tv_nsec - st.realstart.tv_nsec);
}

int64_t elapsed() { return st.clock == clockkind::virt ? st.vns : realelapsed(); }

bool reached(const event &ev) {
    return ev.byframe ? st.frames >= static_cast<uint64_t>(ev.when) : elapsed() >= ev.when * 1000000;
}

// ---- shots ------------------------------------------------------------------

[[noreturn]] void failrun(const char *message) {
    fprintf(stderr, "PIRT_SIM_EXPECT: %s\n", message);
    if (st.haveterminal) ::tcsetattr(0, TCSANOW, &st.found);  // raw mode off, as the end would
    exit(1);
}

// Pixels of the shown page that differ from the expected RGB picture, in
// red on black into diff; the count, and the first's index.
size_t differences(const uint32_t *shown, const uint8_t *want, size_t n, uint8_t *diff, size_t &first) {
    size_t differ = 0;
    for (size_t i = 0; i < n; ++i) {
        uint32_t wanted = uint32_t(want[3 * i]) << 16 | uint32_t(want[3 * i + 1]) << 8 | want[3 * i + 2];
        if (wanted == (shown[i] & 0xFFFFFF)) continue;
        if (differ++ == 0) first = i;
        diff[3 * i] = 255;
    }
    return differ;
}

// The shown page against FOLDER/name; the run ends at a difference.
void compare(const char *name) {
    const sim::screen &s = sim::fb();
    size_t n = size_t{s.xres} * s.yres;
    constexpr size_t namemax = pathmax + textmax + 16;
    char base[namemax], expected[namemax], actual[namemax + 16], diffname[namemax + 16], message[5 * namemax];
    snprintf(base, sizeof base, "%s/%.*s", st.expect, int(strlen(name) - 4), name);
    snprintf(expected, sizeof expected, "%s/%s", st.expect, name);
    snprintf(actual, sizeof actual, "%s-actual.png", base);
    snprintf(diffname, sizeof diffname, "%s-diff.png", base);
    uint32_t *shown = static_cast<uint32_t *>(calloc(n ? n : 1, 4));
    uint8_t *diff = static_cast<uint8_t *>(calloc(n ? 3 * n : 1, 1));
    if (n == 0 || shown == nullptr || diff == nullptr || !sim::visible(shown, n)) failrun("a shot, and no screen to take");
    int w = 0, h = 0, channels = 0;
    uint8_t *want = stbi_load(expected, &w, &h, &channels, 3);
    if (want == nullptr) {
        sim::screenshot(actual);
        snprintf(message, sizeof message, "no expected picture %s: the picture taken is %s; look at it, and give it "
                                          "that name to approve it", expected, actual);
        failrun(message);
    }
    size_t first = 0, differ = 0;
    bool samesize = uint32_t(w) == s.xres && uint32_t(h) == s.yres;
    if (samesize) differ = differences(shown, want, n, diff, first);
    stbi_image_free(want);
    if (samesize && differ == 0) {
        free(shown);
        free(diff);
        return;
    }
    sim::screenshot(actual);
    if (!samesize) {
        snprintf(message, sizeof message, "shot %s is %ux%u, the expected picture %s %dx%d; the picture taken is %s",
                 name, s.xres, s.yres, expected, w, h, actual);
    } else {
        stbi_write_png(diffname, int(s.xres), int(s.yres), 3, diff, int(s.xres) * 3);
        snprintf(message, sizeof message, "shot %s differs from %s in %zu pixels, the first at (%zu, %zu); the picture "
                 "taken is %s, the differing pixels in red in %s", name, expected, differ, first % s.xres, first / s.xres,
                 actual, diffname);
    }
    failrun(message);
}

void shot(const event &ev) {
    if (st.expect[0] != 0) {
        compare(ev.text);
        return;
    }
    char path[2 * pathmax];
    snprintf(path, sizeof path, "%s/%s", st.folder, ev.text);
    if (!sim::screenshot(path)) fprintf(stderr, "PIRT_SIM_INPUT: line %d: no screen to take %s\n", ev.line, path);
}

void addinput(const char *bytes, size_t n) {
    if (st.inputat > 0 && st.inputend + n > inputmax) {  // the bytes read make room
        memmove(st.input, st.input + st.inputat, st.inputend - st.inputat);
        st.inputend -= st.inputat;
        st.inputat = 0;
    }
    if (n > inputmax - st.inputend) n = inputmax - st.inputend;  // a program that never reads loses the rest
    memcpy(st.input + st.inputend, bytes, n);
    st.inputend += n;
}

void apply(const event &ev) {
    switch (ev.kind) {
    case what::keys: addinput(ev.text, ev.length); break;
    case what::press: sim::keydown(ev.code, true); break;
    case what::release: sim::keydown(ev.code, false); break;
    case what::mouse: {
        int up = -ev.dy;  // the device counts upward
        uint8_t b0 = static_cast<uint8_t>(0x08 | ev.buttons | (ev.dx < 0 ? 0x10 : 0) | (up < 0 ? 0x20 : 0));
        sim::mousepacket(b0, static_cast<uint8_t>(ev.dx), static_cast<uint8_t>(up));
        break;
    }
    case what::shot: shot(ev); break;
    case what::hangup: st.hungup = true; break;
    }
}

// While the program waits for input that is not there: the next event
// comes now, the virtual clock moving to its time, the real one waited for.
void jumptonext() {
    const event &ev = st.script[st.next];
    if (!ev.byframe && st.clock == clockkind::virt) {
        if (st.vns < ev.when * 1000000) st.vns = ev.when * 1000000;
    } else if (!ev.byframe) {
        int64_t left = ev.when * 1000000 - realelapsed();
        if (left > 0) {
            timespec t = {static_cast<time_t>(left / second), static_cast<long>(left % second)};
            while (::nanosleep(&t, &t) != 0 && errno == EINTR) {
            }
        }
    }
    ++st.next;
    apply(ev);
}

}  // namespace

namespace session {

void start() {
    if (st.started) return;
    st.started = true;
    ::clock_gettime(CLOCK_MONOTONIC, &st.realstart);
    st.epoch = defaultepoch;
    if (const char *c = getenv("PIRT_SIM_CLOCK")) {
        if (strcmp(c, "fast") == 0) {
            st.clock = clockkind::fast;
        } else if (strncmp(c, "virtual", 7) == 0 && (c[7] == 0 || c[7] == ':')) {
            st.clock = clockkind::virt;
            char *end;
            if (c[7] == ':') st.epoch = strtoll(c + 8, &end, 10);
            if (c[7] == ':' && (c[8] == 0 || *end != 0)) {
                fprintf(stderr, "PIRT_SIM_CLOCK: virtual:EPOCH wants seconds since 1970: %s\n", c);
                exit(2);
            }
        } else {
            fprintf(stderr, "PIRT_SIM_CLOCK is virtual, virtual:EPOCH or fast, not %s\n", c);
            exit(2);
        }
    }
    if (const char *e = getenv("PIRT_SIM_EXPECT")) snprintf(st.expect, sizeof st.expect, "%s", e);
    if (const char *path = getenv("PIRT_SIM_INPUT")) {
        readscript(path);
        st.scripted = true;
        sim::eventdevice(true);  // the key state and the mouse come from the script
        sim::mouse(true);
    }
}

void due() {
    if (!st.scripted) return;
    while (st.next < st.events && reached(st.script[st.next])) apply(st.script[st.next++]);
}

bool timeofday(int64_t &micros) {
    if (st.clock != clockkind::virt) return false;
    st.vns += 1000;  // a reading takes a microsecond
    micros = st.epoch * 1000000 + st.vns / 1000;
    return true;
}

bool monotonic(clockid_t clock, struct timespec &ts) {
    if (st.clock != clockkind::virt || (clock != CLOCK_MONOTONIC && clock != CLOCK_REALTIME)) return false;
    st.vns += 1000;
    int64_t t = clock == CLOCK_MONOTONIC ? second + st.vns : st.epoch * second + st.vns;
    ts.tv_sec = static_cast<time_t>(t / second);
    ts.tv_nsec = static_cast<long>(t % second);
    return true;
}

bool sleep(clockid_t clock, int flags, const struct timespec &until) {
    if (st.clock == clockkind::fast) return true;  // no frame is waited for
    if (st.clock != clockkind::virt) return false;
    int64_t t = int64_t{until.tv_sec} * second + until.tv_nsec;
    if (flags & TIMER_ABSTIME) t -= clock == CLOCK_MONOTONIC ? second : st.epoch * second;
    else t += st.vns;
    if (t > st.vns) st.vns = t;
    due();
    return true;
}

bool vblank() {
    ++st.frames;
    if (st.clock == clockkind::virt) st.vns = (st.vns / frametime + 1) * frametime;
    due();
    return st.clock != clockkind::real;
}

bool ownsinput() { return st.scripted; }

ssize_t readinput(void *buf, size_t n) {
    due();
    while (st.inputat == st.inputend && !st.hungup) {
        if (st.next == st.events) {
            st.hungup = true;  // nothing more will come
            break;
        }
        jumptonext();
    }
    size_t k = n < st.inputend - st.inputat ? n : st.inputend - st.inputat;
    memcpy(buf, st.input + st.inputat, k);
    st.inputat += k;
    return static_cast<ssize_t>(k);
}

int waiting() {
    due();
    return static_cast<int>(st.inputend - st.inputat);
}

void pushinput(uint8_t byte) { addinput(reinterpret_cast<const char *>(&byte), 1); }  // as if typed

void terminal(const void *t) {
    if (st.haveterminal) return;
    memcpy(&st.found, t, sizeof st.found);
    st.haveterminal = true;
}

}  // namespace session
