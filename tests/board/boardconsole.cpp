// The board test's second program: the console given back. It takes the
// display with a mode set, fills it with one colour, has the host take a
// screendump, and then leaves the way the environment's WAY says: "end" (a
// normal end, after the key the end waits for), "term" (SIGTERM, which the
// runtime catches) or "kill" (SIGKILL, which nothing catches).
#include <pirt.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>

namespace {

void say(const char *s) {
    while (*s != 0) intr8(0, static_cast<uint8_t>(*s++));
}

}  // namespace

extern "C" int32_t progrm(void) {
    const char *way = getenv("WAY");
    if (way == nullptr) way = "end";
    intr84(320, 200, 8);
    for (int32_t y = 0; y < 200; ++y) {
        intr43(0, y);
        intr42(319, y, 4);
    }
    intr98();
    say("@@SNAP console-program-");
    say(way);
    intr9(0);
    intr7(1);  // the host's key: the screendump is taken
    if (strcmp(way, "term") == 0) raise(SIGTERM);
    if (strcmp(way, "kill") == 0) raise(SIGKILL);
    say("@@ENDKEY");
    intr9(0);
    return 0;
}
