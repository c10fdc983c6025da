// Sound files played in the background by an external player: aplay for
// names containing ".wav" (any case), omxplayer for the rest. The caller goes
// on at once; a child process runs the player, waits for it and ends, and the
// SIGCHLD handler (reapzombies, below) collects the child.
//
// The player is started by name through the search path, without a shell,
// with the name as its one argument. A name beginning with "-" is passed as
// "./-..." so that no player can take it for an option. A name longer than
// the player's limit (104 characters for aplay, 100 for omxplayer) is refused:
// nothing is played, as a cut name would play another file.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>

#include "core/core.h"
#include "platform/platform.h"
#include "system.h"

namespace {

constexpr int aplaymax = 104, omxmax = 100;

// The name's end is its first byte with bit 7 set (a character, taken
// without that bit) or the byte before a zero. Returns its length, or -1
// when it is longer than fits.
int takename(const uint8_t *s, char *out, int max) {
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

bool haswav(const char *name) {
    for (; *name != 0; ++name) {
        int i = 0;
        for (; i < 4; ++i) {
            char c = name[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
            if (c != ".wav"[i]) break;
        }
        if (i == 4) return true;
    }
    return false;
}

[[noreturn]] void play(const char *player, const char *name) {
    int null = pf::open("/dev/null", O_WRONLY);
    pf::dup2(null, 1);
    pf::dup2(null, 2);
    char *argv[3] = {const_cast<char *>(player), nullptr, nullptr};
    char safe[aplaymax + 3];
    if (*name == '-') {
        safe[0] = '.';
        safe[1] = '/';
        for (int i = 0;; ++i)
            if ((safe[i + 2] = name[i]) == 0) break;
        name = safe;
    }
    if (*name != 0) argv[1] = const_cast<char *>(name);
    pf::execvp(player, argv);
    pf::_exit(127);
}

}  // namespace

namespace rt {

void reapzombies(int) {
    while (pf::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

}  // namespace rt

extern "C" {

const uint8_t *intr103(const uint8_t *s) {
    static char name[aplaymax + 1];
    int n = takename(s, name, aplaymax);
    if (n < 0) return s;
    const char *player = haswav(name) ? "aplay" : "omxplayer";
    if (player[0] == 'o' && n > omxmax) return s;
    if (pf::fork() != 0) return s;  // the caller, also when there is no child

    // The child: its own handler must not collect the player before the
    // wait below does.
    pf::signal(SIGCHLD, SIG_DFL);
    pid_t pid = pf::fork();
    if (pid == 0) play(player, name);
    if (pid > 0)
        while (pf::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    pf::_exit(0);
}

}  // extern "C"
