// Sound files played in the background by an external player. The caller goes
// on at once; the player runs as a child process of the program's, and the
// SIGCHLD handler (reapzombies, below) collects it when it ends.
//
// Which player: the first row of the table below that is on the search path
// and plays the name's kind. A name containing ".wav" (any case) is a WAV
// file; one containing ".mp3" otherwise is an MP3 file. The old players come
// first, so that a board that has them plays as it always did; current
// systems have dropped omxplayer, and the rows after it are what they offer.
// The path is searched once per process, at the first call.
//
// The player is started without a shell, with its options and then the name
// as one argument. A name beginning with "-" is passed as "./-..." so that no
// player can take it for an option. A name longer than the player's limit is
// refused by that player: nothing is played, as a cut name would play another
// file. Every player keeps its hands off the keyboard (the program owns the
// terminal, in raw mode) and off the screen.
//
// A platform that plays sounds itself (a web page, with the browser's
// audio) is asked first, with the name as it stands; only where it has no
// such way is a player looked for.
//
// When no player of the kind is on the path, nothing is started, and the
// process says so once on standard error: at once when that is not a
// terminal (a log), else after the end sequence has given the terminal back,
// as a line in the middle of the program's screen would spoil its picture.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "core/core.h"
#include "platform/platform.h"
#include "system.h"

namespace {

// The kinds of file, as bits of a player's row.
constexpr uint8_t wav = 1, mp3 = 2, other = 4, every = wav | mp3 | other;

constexpr int maxname = 1023;  // the longest name any player takes

struct player {
    const char *name;
    const char *options[4];  // before the file name
    uint8_t plays;           // the kinds of file it plays
    // The longest name it takes: the two players the original runtime knew
    // kept the name in buffers of their own (aplay 104 characters,
    // omxplayer 100), which programs written for it stay within; the others
    // take any name the runtime can hold.
    int longest;
    bool bare;               // started even without a file name
};

const player players[] = {
    {"aplay", {}, wav, 104, false},
    {"omxplayer", {"--no-keys"}, every, 100, true},
    {"cvlc", {"--play-and-exit", "--no-video"}, every, maxname, false},
    {"mpg123", {"-q"}, mp3, maxname, false},
    {"ffplay", {"-nodisp", "-autoexit", "-loglevel", "quiet"}, every, maxname, false},
    {"mpv", {"--no-video", "--no-terminal"}, every, maxname, false},
};
constexpr int nplayers = sizeof players / sizeof players[0];

// What the search of the path found: each player's file, or an empty name.
struct {
    bool searched;
    char path[nplayers][1024];
    bool noted;     // the missing player has been reported, or is waiting to be
    char note[maxname + 160];  // the report, until the end sequence writes it
} found;

// The name's end is its first byte with bit 7 set (a character, taken
// without that bit) or the byte before a zero; blanks stay in it, as a file
// name may have them. (A file name for intrinsic 29 follows other rules:
// takefilename, devices/file.cpp.) Returns its length, or -1 when it is
// longer than fits.
int takesoundname(const uint8_t *s, char *out, int max) {
    int n = 0;
    for (; s[n] != 0; ++n) {
        if (n == max) return -1;
        out[n] = static_cast<char>(s[n] & 0x7F);
        if (s[n] & 0x80) {
            ++n;
            break;
        }
    }
    out[n] = 0;
    return n;
}

// True when the four letters of ext (lower case) appear in the name,
// comparing letters without regard to case.
bool contains(const char *name, const char *ext) {
    for (; *name != 0; ++name) {
        int i = 0;
        for (; i < 4; ++i) {
            char c = name[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
            if (c != ext[i]) break;
        }
        if (i == 4) return true;
    }
    return false;
}

uint8_t kindof(const char *name) {
    if (contains(name, ".wav")) return wav;
    return contains(name, ".mp3") ? mp3 : other;
}

// Appends s to the text at out, which has room up to end; returns the new end.
char *append(char *out, const char *end, const char *s) {
    while (*s != 0 && out < end) *out++ = *s++;
    *out = 0;
    return out;
}

// Looks for one file as the system's own search of the path would: each
// folder in turn, an empty entry meaning the current folder, and a regular
// file that this process may run.
void search(const char *file, char *out) {
    const char *path = getenv("PATH");
    if (path == nullptr) path = "/bin:/usr/bin";
    char *const end = out + sizeof found.path[0] - 1;
    for (const char *p = path;; ++p) {
        const char *dir = p;
        while (*p != 0 && *p != ':') ++p;
        char *q = out;
        for (const char *d = dir; d < p && q < end; ++d) *q++ = *d;
        if (q == out) *q++ = '.';
        *q = 0;
        q = append(append(q, end, "/"), end, file);
        struct stat st;
        if (q < end && pf::stat(out, &st) == 0 && S_ISREG(st.st_mode) && pf::access(out, X_OK) == 0) return;
        if (*p == 0) break;
    }
    *out = 0;
}

void searchall() {
    if (found.searched) return;
    for (int i = 0; i < nplayers; ++i) search(players[i].name, found.path[i]);
    found.searched = true;
}

// Writes the note now, when standard error is not a terminal.
void notenow() {
    struct termios t;
    if (pf::ioctl(2, TCGETS, &t) == 0) return;  // a terminal: the end sequence writes it
    rt::playernote();
}

// No player of this kind is on the path: keeps a note naming the file and
// the players looked for, the first time only.
void noplayer(const char *name, uint8_t kind) {
    if (found.noted) return;
    found.noted = true;
    char *const end = found.note + sizeof found.note - 2;
    char *q = append(found.note, end, "NO SOUND PLAYER FOR ");
    q = append(q, end, name);
    q = append(q, end, ": LOOKED FOR");
    const char *sep = " ";
    for (const player &p : players) {
        if ((p.plays & kind) == 0) continue;
        q = append(append(q, end, sep), end, p.name);
        sep = ", ";
    }
    q = append(q, end, " ON THE PATH\n");
    notenow();
}

// The player for a name of this kind and length: the first on the path that
// plays the kind.
// Returns its row, -1 when that player refuses a name this long or needs a
// name that is empty, or -2 when no player of the kind is there at all.
int choose(uint8_t kind, int n) {
    searchall();
    for (int i = 0; i < nplayers; ++i) {
        const player &p = players[i];
        if ((p.plays & kind) == 0 || found.path[i][0] == 0) continue;
        return n <= p.longest && (n > 0 || p.bare) ? i : -1;
    }
    return -2;
}

// A child about to run a player: every signal the runtime catches back to
// its default (those ignored from the start stay ignored, as nohup asks),
// and none blocked.
void plainsignals() {
    for (int sig = 1; sig < NSIG; ++sig) {
        struct sigaction now = {};
        if (pf::sigaction(sig, nullptr, &now) == 0 && now.sa_handler != SIG_IGN && now.sa_handler != SIG_DFL)
            pf::signal(sig, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    pf::sigprocmask(SIG_SETMASK, &none, nullptr);
}

// Never returns: the player runs in this process, or it ends with 127.
[[noreturn]] void play(int row, const char *name) {
    int null = pf::open("/dev/null", O_WRONLY);
    pf::dup2(null, 1);
    pf::dup2(null, 2);
    const player &p = players[row];
    char *argv[sizeof p.options / sizeof p.options[0] + 3];
    int argc = 0;
    argv[argc++] = const_cast<char *>(p.name);
    for (const char *o : p.options)
        if (o != nullptr) argv[argc++] = const_cast<char *>(o);
    char safe[maxname + 3];
    if (*name == '-') {
        safe[0] = '.';
        safe[1] = '/';
        for (int i = 0;; ++i)
            if ((safe[i + 2] = name[i]) == 0) break;
        name = safe;
    }
    if (*name != 0) argv[argc++] = const_cast<char *>(name);
    argv[argc] = nullptr;
    pf::execv(found.path[row], argv);
    pf::_exit(127);
}

}  // namespace

namespace rt {

void reapzombies(int) {
    while (pf::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

void playernote() {
    if (found.note[0] == 0) return;
    size_t n = 0;
    while (found.note[n] != 0) ++n;
    ssize_t r = pf::write(2, found.note, n);
    (void)r;  // nowhere left to say that it failed
    found.note[0] = 0;
}

void resetsound() { found = {}; }

}  // namespace rt

extern "C" {

const uint8_t *intr103(const uint8_t *s) {
    static char name[maxname + 1];
    int n = takesoundname(s, name, maxname);
    if (n < 0) return s;
    if (n > 0 && pf::playsound(name) == 0) return s;  // the platform's own way (a web page's)
    uint8_t kind = kindof(name);
    int row = choose(kind, n);
    if (row == -2 && n > 0) noplayer(name, kind);
    if (row < 0) return s;
    // The player is the child itself: nothing stands between it and the
    // program. Every signal stays blocked from before the fork until the
    // child has set its dispositions back, so no handler of the runtime's
    // ever runs in it (a hang-up would have it write to the terminal).
    sigset_t all, before;
    sigfillset(&all);
    pf::sigprocmask(SIG_BLOCK, &all, &before);
    if (pf::fork() != 0) {  // the caller, also when there is no child
        pf::sigprocmask(SIG_SETMASK, &before, nullptr);
        return s;
    }
    plainsignals();
    play(row, name);
}

}  // extern "C"
