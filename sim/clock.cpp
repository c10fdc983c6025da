#include "clock.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "settings.h"

namespace simclock {

namespace {

constexpr int64_t defaultepoch = 946684800;  // 2000-01-01 00:00:00 UTC
constexpr int64_t lastepoch = 5869584000;   // 2156-01-01 00:00:00 UTC

struct state {
    kind how;
    int64_t epoch;  // nanoseconds since 1970 at the virtual clock's start
    int64_t step;   // nanoseconds a reading moves it on
    int64_t vns;    // the virtual clock: nanoseconds since its start
    timespec realstart;
} timing;

void startreal(kind k) {
    timing = {};
    timing.how = k;
    ::clock_gettime(CLOCK_MONOTONIC, &timing.realstart);
}

int64_t realelapsed() {
    timespec now;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return (int64_t{now.tv_sec} - timing.realstart.tv_sec) * second + (now.tv_nsec - timing.realstart.tv_nsec);
}

// A reading on the virtual clock: the time it shows, then a step on.
int64_t reading() {
    timing.vns += timing.step;
    return timing.vns;
}

}  // namespace

bool parse(const char *text, setting &out, const char *&why) {
    out = {kind::real, 0};
    why = nullptr;
    if (text == nullptr) return true;
    if (strcmp(text, "fast") == 0) {
        out.how = kind::fast;
        return true;
    }
    if (strncmp(text, "virtual", 7) != 0 || (text[7] != 0 && text[7] != ':')) {
        why = "is virtual, virtual:EPOCH or fast";
        return false;
    }
    out = {kind::virt, defaultepoch};
    if (text[7] == 0) return true;
    char *end = nullptr;
    errno = 0;
    long long epoch = strtoll(text + 8, &end, 10);
    // The date record keeps the year as year - 1900 in a byte: 1970 to 2155
    // is what a virtual clock can show from its start.
    if (text[8] == 0 || *end != 0 || errno != 0 || epoch < 0 || epoch >= lastepoch) {
        why = "virtual:EPOCH wants seconds since 1970, 0 to 5869583999 (2155-12-31 23:59:59 UTC)";
        return false;
    }
    out.epoch = epoch;
    return true;
}

void fromsettings() {
    const char *c = settings::get().clock;
    setting s;
    const char *why;
    if (!parse(c, s, why)) {
        fprintf(stderr, "PIRT_SIM_CLOCK %s: %s\n", why, c);
        exit(2);
    }
    startreal(s.how);
    if (s.how != kind::virt) return;
    timing.epoch = s.epoch * second;
    timing.step = 1000;
}

void virtualfrom(int64_t epochmicros, int64_t stepmicros) {
    startreal(kind::virt);
    // The first reading steps once: the clock starts a step before.
    timing.epoch = (epochmicros - stepmicros) * 1000;
    timing.step = stepmicros * 1000;
}

kind now() { return timing.how; }

int64_t elapsed() { return timing.how == kind::virt ? timing.vns : realelapsed(); }

bool timeofday(int64_t &micros) {
    if (timing.how != kind::virt) return false;
    micros = (timing.epoch + reading()) / 1000;
    return true;
}

bool gettime(clockid_t clock, timespec &ts) {
    if (timing.how != kind::virt || (clock != CLOCK_MONOTONIC && clock != CLOCK_REALTIME)) return false;
    // The monotonic clock starts at a second, as a booted system's is past 0.
    int64_t t = (clock == CLOCK_MONOTONIC ? second : timing.epoch) + reading();
    ts.tv_sec = static_cast<time_t>(t / second);
    ts.tv_nsec = static_cast<long>(t % second);
    return true;
}

bool sleep(clockid_t clock, int flags, const timespec &until) {
    if (timing.how == kind::fast) return true;
    if (timing.how != kind::virt) return false;
    int64_t t = int64_t{until.tv_sec} * second + until.tv_nsec;
    if (flags & TIMER_ABSTIME)
        t -= clock == CLOCK_MONOTONIC ? second : timing.epoch;
    else
        t += timing.vns;
    if (t > timing.vns) timing.vns = t;
    return true;
}

bool frame() {
    if (timing.how == kind::virt) timing.vns = (timing.vns / frametime + 1) * frametime;
    return timing.how != kind::real;
}

void reach(int64_t at) {
    if (timing.how == kind::virt) {
        if (timing.vns < at) timing.vns = at;
        return;
    }
    int64_t left = at - realelapsed();
    if (left <= 0) return;
    timespec t = {static_cast<time_t>(left / second), static_cast<long>(left % second)};
    while (::nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

}  // namespace simclock
