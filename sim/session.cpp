// A reproducible session: the virtual clock, the input script and the
// pictures compared (session.h).
#include "session.h"
#include "settings.h"

#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <pirt.h>

#include "clock.h"
#include "monitor.h"
#include "png.h"
#include "script.h"
#include "sim.h"

namespace {

using script::event;
using script::what;

// Plain arrays, as in script.h: C programs link the simulated platform
// without the C++ library.
constexpr size_t inputmax = 1 << 16, pathmax = 4096, textmax = script::textmax;


struct state {
    bool started;
    uint64_t frames;
    event *script;
    size_t events, next;
    bool scripted, hungup;
    bool mousefull;  // a packet found the mouse's queue full (said once)
    bool cursorhidden;  // the console's cursor, as the bytes written to it left it
    char tail[6];       // the last bytes written to the console, to see those
    char input[inputmax];  // bytes waiting on the console's input, from inputat
    size_t inputat, inputend;
    char folder[pathmax], expect[pathmax];
    bool haveterminal;
    termios found;
    bool failed;  // the run was ended by a failure already said
} play;

[[noreturn]] void mistake(const char *file, int line, const char *what) {
    fprintf(stderr, "PIRT_SIM_INPUT: %s:%d: %s\n", file, line, what);
    exit(2);
}

// ---- the script -------------------------------------------------------------

void readscript(const char *path) {
    int line;
    const char *why;
    play.script = script::parsefile(path, &play.events, &line, &why);
    if (play.script == nullptr) mistake(path, line, why);
    const char *slash = strrchr(path, '/');
    snprintf(play.folder, sizeof play.folder, "%.*s", slash != nullptr ? int(slash - path) : 1, slash != nullptr ? path : ".");
}

bool reached(const event &ev) {
    return ev.byframe ? play.frames >= static_cast<uint64_t>(ev.when) : simclock::elapsed() >= ev.when * 1000000;
}

// ---- shots ------------------------------------------------------------------

[[noreturn]] void failrun(const char *message) {
    fprintf(stderr, "%s\n", message);
    play.failed = true;
    // The terminal as the end would leave it: raw mode off, the cursor shown.
    if (play.cursorhidden) (void)!::write(1, "\033[?25h", 6);
    if (play.haveterminal) ::tcsetattr(0, TCSANOW, &play.found);
    exit(1);
}

// The picture taken written as `actual`, and what the message says of it.
void takeactual(const char *actual, char *said, size_t room) {
    const char *why = nullptr;
    if (monitor::pagepicture(actual, &why))
        snprintf(said, room, "the picture taken is %s", actual);
    else
        snprintf(said, room, "the picture taken could not be written to %s (%s)", actual, why);
}

// Why the expected picture did not load: it is not there (to be approved),
// or it is and cannot be read as a picture.
[[noreturn]] void unreadable(const char *expected, const char *actual, const char *reason) {
    constexpr size_t room = 3 * pathmax;
    char taken[room], message[2 * room];
    struct stat sb;
    bool missing = ::stat(expected, &sb) != 0 && errno == ENOENT;
    const char *why = missing ? "" : S_ISDIR(sb.st_mode) ? "a folder" : reason;
    takeactual(actual, taken, sizeof taken);
    if (missing)
        snprintf(message, sizeof message,
                 "PIRT_SIM_EXPECT: no expected picture %s: %s; look at it, and give it that name to approve it", expected,
                 taken);
    else
        snprintf(message, sizeof message, "PIRT_SIM_EXPECT: the expected picture %s cannot be read (%s): %s", expected,
                 why != nullptr ? why : "not a picture", taken);
    failrun(message);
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

// A shot that is not as approved: the picture taken and the differing
// pixels left beside the expected one, and the run ended.
[[noreturn]] void mismatch(const char *name, const char *expected, uint32_t sw, uint32_t sh, int w, int h,
                           const uint8_t *diff, size_t differ, size_t first) {
    constexpr size_t namemax = pathmax + textmax + 16;
    char base[namemax], actual[namemax + 16], diffname[namemax + 16], taken[namemax + 64], message[5 * namemax];
    snprintf(base, sizeof base, "%s/%.*s", play.expect, int(strlen(name) - 4), name);
    snprintf(actual, sizeof actual, "%s-actual.png", base);
    snprintf(diffname, sizeof diffname, "%s-diff.png", base);
    takeactual(actual, taken, sizeof taken);
    if (diff == nullptr) {
        snprintf(message, sizeof message, "PIRT_SIM_EXPECT: shot %s is %ux%u, the expected picture %s %dx%d; %s", name,
                 sw, sh, expected, w, h, taken);
    } else {
        const char *why = nullptr;
        bool wrote = png::write(diffname, int(sw), int(sh), diff, &why);
        snprintf(message, sizeof message,
                 "PIRT_SIM_EXPECT: shot %s differs from %s in %zu pixels, the first at (%zu, %zu); %s%s%s", name,
                 expected, differ, first % sw, first / sw, taken, wrote ? ", the differing pixels in red in " : "",
                 wrote ? diffname : "");
    }
    failrun(message);
}

// The page the program shows (its own mode's: the same on every kind of
// display), or the screen where it draws into nothing yet; null when
// there is neither.
uint32_t *shown(uint32_t &w, uint32_t &h) {
    size_t n = size_t{static_cast<uint32_t>(dseg.scrwidth)} * static_cast<uint32_t>(dseg.scrheight);
    uint32_t *px = n != 0 ? static_cast<uint32_t *>(calloc(n, 4)) : nullptr;
    if (px != nullptr && monitor::page(px, n, w, h)) return px;
    free(px);
    const sim::screen &s = sim::fb();
    w = s.xres, h = s.yres;
    n = size_t{w} * h;
    px = n != 0 ? static_cast<uint32_t *>(calloc(n, 4)) : nullptr;
    if (px != nullptr && sim::visible(px, n)) return px;
    free(px);
    return nullptr;
}

// The shown page against FOLDER/name; the run ends at a difference. The
// expected picture's size is read from its header first: one of another
// size is never decoded.
void compare(const char *name) {
    uint32_t sw = 0, sh = 0;
    uint32_t *page = shown(sw, sh);
    size_t n = size_t{sw} * sh;
    char expected[pathmax + textmax + 16], actual[pathmax + textmax + 32];
    snprintf(expected, sizeof expected, "%s/%s", play.expect, name);
    snprintf(actual, sizeof actual, "%s/%.*s-actual.png", play.expect, int(strlen(name) - 4), name);
    uint8_t *diff = static_cast<uint8_t *>(calloc(n ? 3 * n : 1, 1));
    if (page == nullptr || diff == nullptr) failrun("PIRT_SIM_EXPECT: a shot, and no screen to take");
    int w = 0, h = 0;
    const char *why = nullptr;
    if (!png::size(expected, w, h, &why)) unreadable(expected, actual, why);
    if (uint32_t(w) != sw || uint32_t(h) != sh) mismatch(name, expected, sw, sh, w, h, nullptr, 0, 0);
    uint8_t *want = png::read(expected, n, w, h, &why);
    if (want == nullptr) unreadable(expected, actual, why);
    size_t first = 0, differ = differences(page, want, n, diff, first);
    free(want);
    if (differ != 0) mismatch(name, expected, sw, sh, w, h, diff, differ, first);
    free(page);
    free(diff);
}

void shot(const event &ev) {
    if (play.expect[0] != 0) {
        compare(ev.text);
        return;
    }
    char path[2 * pathmax], message[3 * pathmax];
    snprintf(path, sizeof path, "%s/%s", play.folder, ev.text);
    const char *why = nullptr;
    if (monitor::pagepicture(path, &why)) return;
    snprintf(message, sizeof message, "PIRT_SIM_INPUT: line %d: shot %s could not be written to %s: %s", ev.line,
             ev.text, path, why);
    failrun(message);
}

// At the process's end with pictures compared: a shot the program never
// came to is a failure, as a picture that differs is.
void unreached() {
    if (play.failed) return;
    bool any = false;
    for (size_t i = play.next; i < play.events; ++i) {
        const event &ev = play.script[i];
        if (ev.kind != what::shot) continue;
        fprintf(stderr, "PIRT_SIM_EXPECT: shot %s (line %d) was never taken: the program ended at frame %llu\n",
                ev.text, ev.line, static_cast<unsigned long long>(play.frames));
        any = true;
    }
    if (!any) return;
    fflush(nullptr);
    _exit(1);
}

void addinput(const char *bytes, size_t n) {
    if (play.inputat > 0 && play.inputend + n > inputmax) {  // the bytes read make room
        memmove(play.input, play.input + play.inputat, play.inputend - play.inputat);
        play.inputend -= play.inputat;
        play.inputat = 0;
    }
    if (n > inputmax - play.inputend) n = inputmax - play.inputend;  // a program that never reads loses the rest
    memcpy(play.input + play.inputend, bytes, n);
    play.inputend += n;
}

void apply(const event &ev) {
    switch (ev.kind) {
    case what::keys: addinput(ev.text, ev.length); break;
    case what::press:
        sim::keydown(ev.code, true);
        sim::presslock(ev.code);
        break;
    case what::release: sim::keydown(ev.code, false); break;
    case what::mouse: {
        auto queue = [](const uint8_t p[3], int, int, void *) { return sim::mousebytes(p, 3); };
        if (script::packets(ev.dx, ev.dy, ev.buttons, queue, nullptr) == 0 && !play.mousefull) {
            play.mousefull = true;
            fprintf(stderr, "PIRT_SIM_INPUT: line %d: the program has not read the mouse, whose queue is full: "
                            "packets that do not fit are dropped\n", ev.line);
        }
        break;
    }
    case what::shot: shot(ev); break;
    case what::hangup: play.hungup = true; break;
    }
}

// While the program waits for input that is not there: the next event
// comes now, the virtual clock moving to its time, the real one waited for.
void jumptonext() {
    const event &ev = play.script[play.next];
    if (!ev.byframe) simclock::reach(ev.when * 1000000);
    ++play.next;
    apply(ev);
}

}  // namespace

namespace session {

void start() {
    if (play.started) return;
    play.started = true;
    simclock::fromsettings();
    if (const char *e = settings::get().expect) snprintf(play.expect, sizeof play.expect, "%s", e);
    if (const char *path = settings::get().input) {
        readscript(path);
        play.scripted = true;
        if (play.expect[0] != 0) atexit(unreached);
        sim::eventdevice(true);  // the key state and the mouse come from the script
        sim::mouse(true);
    }
}

void due() {
    if (!play.scripted) return;
    while (play.next < play.events && reached(play.script[play.next])) apply(play.script[play.next++]);
}

bool sleep(clockid_t clock, int flags, const struct timespec &until) {
    bool over = simclock::sleep(clock, flags, until);
    due();
    return over;
}

bool vblank() {
    ++play.frames;
    bool over = simclock::frame();
    due();
    return over;
}

bool ownsinput() { return play.scripted; }

ssize_t readinput(void *buf, size_t n) {
    due();
    while (play.inputat == play.inputend && !play.hungup) {
        if (play.next == play.events) {
            play.hungup = true;  // nothing more will come
            break;
        }
        jumptonext();
    }
    size_t k = n < play.inputend - play.inputat ? n : play.inputend - play.inputat;
    memcpy(buf, play.input + play.inputat, k);
    play.inputat += k;
    return static_cast<ssize_t>(k);
}

int waiting() {
    due();
    return static_cast<int>(play.inputend - play.inputat);
}


void consolewrote(const void *bytes, size_t n) {
    if (play.expect[0] == 0) return;  // only a failed comparison ends a run with the cursor to give back
    static const char hide[] = "\033[?25l", show[] = "\033[?25h";
    const char *b = static_cast<const char *>(bytes);
    for (size_t i = 0; i < n; ++i) {
        memmove(play.tail, play.tail + 1, sizeof play.tail - 1);
        play.tail[sizeof play.tail - 1] = b[i];
        if (memcmp(play.tail, hide, 6) == 0) play.cursorhidden = true;
        if (memcmp(play.tail, show, 6) == 0) play.cursorhidden = false;
    }
}

[[noreturn]] void fail(const char *message) { failrun(message); }

void pushinput(uint8_t byte) { addinput(reinterpret_cast<const char *>(&byte), 1); }  // as if typed

void terminal(const void *t) {
    if (play.haveterminal) return;
    memcpy(&play.found, t, sizeof play.found);
    play.haveterminal = true;
}

}  // namespace session
