#include "clock.h"

#include <errno.h>

#include "settings.h"

namespace simclock {

namespace {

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

void fromsettings() {
    const settings::record &set = settings::get();
    startreal(set.clock);
    if (set.clock != kind::virt) return;
    timing.epoch = set.epoch * second;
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

namespace {

// Whole units and what is left, the rest never negative: a moment before
// 1970 is a negative second and a positive part of it, as the system gives.
void split(int64_t t, int64_t unit, int64_t &whole, int64_t &part) {
    whole = t / unit - (t % unit < 0);
    part = t - whole * unit;
}

}  // namespace

bool timeofday(timeval &tv) {
    if (timing.how != kind::virt) return false;
    int64_t s, ns;
    split(timing.epoch + reading(), second, s, ns);
    tv.tv_sec = static_cast<time_t>(s);
    tv.tv_usec = static_cast<suseconds_t>(ns / 1000);
    return true;
}

bool gettime(clockid_t clock, timespec &ts) {
    if (timing.how != kind::virt || (clock != CLOCK_MONOTONIC && clock != CLOCK_REALTIME)) return false;
    // The monotonic clock starts at a second, as a booted system's is past 0.
    int64_t s, ns;
    split((clock == CLOCK_MONOTONIC ? second : timing.epoch) + reading(), second, s, ns);
    ts.tv_sec = static_cast<time_t>(s);
    ts.tv_nsec = static_cast<long>(ns);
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

int64_t monotonic() {
    timespec now;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * second + now.tv_nsec;
}

int64_t left(clockid_t clock, int flags, const timespec &until) {
    int64_t t = int64_t{until.tv_sec} * second + until.tv_nsec;
    if (!(flags & TIMER_ABSTIME)) return t;
    timespec now;
    ::clock_gettime(clock, &now);
    return t - (int64_t{now.tv_sec} * second + now.tv_nsec);
}

int nap(clockid_t clock, int flags, const timespec &until) {
#ifdef __EMSCRIPTEN__
    // Emscripten's C library takes every deadline as a length of time (a
    // deadline on the monotonic clock: days), so it is made one here.
    if (flags & TIMER_ABSTIME) {
        int64_t t = left(clock, flags, until);
        if (t <= 0) return 0;
        timespec length = {static_cast<time_t>(t / second), static_cast<long>(t % second)};
        return ::clock_nanosleep(clock, 0, &length, nullptr);
    }
#endif
    return ::clock_nanosleep(clock, flags, &until, nullptr);
}

timespec nexttick() {
    int64_t next = (monotonic() / frametime + 1) * frametime;
    return {static_cast<time_t>(next / second), static_cast<long>(next % second)};
}

// To an absolute deadline that no signal shortens.
void sleeptotick() {
    timespec until = nexttick();
    while (nap(CLOCK_MONOTONIC, TIMER_ABSTIME, until) == EINTR) {
    }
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
