// A small timing harness: every benchmark times the runtime's way and a
// reference way in the same run and prints the ratio (runtime / reference;
// below 1 is faster than the reference).
#pragma once

#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace bench {

// The table's own stream: descriptor 1 as the benchmark was started with.
// The program's console is then sent nowhere (see table()), since the
// runtime writes the console's escape sequences there at each mode set.
inline FILE *&tablestream() {
    static FILE *f = stdout;
    return f;
}

// Called before the runtime starts: the table keeps descriptor 1 as it was
// given, the console becomes /dev/null.
inline void table() {
    int keep = dup(1);
    FILE *f = keep >= 0 ? fdopen(keep, "w") : nullptr;
    int null = open("/dev/null", O_WRONLY);
    if (f == nullptr || null < 0 || dup2(null, 1) < 0) abort();
    close(null);
    tablestream() = f;
}

__attribute__((format(printf, 1, 2))) inline void say(const char *format, ...) {
    va_list args;
    va_start(args, format);
    vfprintf(tablestream(), format, args);
    va_end(args);
    fflush(tablestream());
}

inline double now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

// The rounds each measure takes: `usual`, or PIRT_BENCH_ROUNDS (1 for the
// test command's smoke run, which checks that every row runs, not figures).
inline int rounds(int usual) {
    const char *env = getenv("PIRT_BENCH_ROUNDS");
    int n = env != nullptr ? atoi(env) : 0;
    return n > 0 ? n : usual;
}

// Seconds per call of fn (which does `per` operations), best of 7 rounds.
template <class F>
double perop(F fn, long per) {
    double best = 1e30;
    for (int round = 0, n = rounds(7); round < n; ++round) {
        double t0 = now();
        fn();
        best = std::min(best, (now() - t0) / per);
    }
    return best;
}

// Seconds per operation of a and of b (each does `per` operations), best
// of 9 rounds each, the rounds taken in turn: a machine that slows down or
// speeds up during the run then shifts both ways alike, not the ratio.
template <class A, class B>
std::pair<double, double> pair(A a, B b, long per) {
    double besta = 1e30, bestb = 1e30;
    for (int round = 0, n = rounds(9); round < n; ++round) {
        double t0 = now();
        a();
        double t1 = now();
        b();
        double t2 = now();
        besta = std::min(besta, (t1 - t0) / per);
        bestb = std::min(bestb, (t2 - t1) / per);
    }
    return {besta, bestb};
}

inline void header() {
    say("Each row: the runtime's way against the reference way, measured in this run;\n"
           "ratio = runtime / reference (below 1: the runtime is faster).\n");
#if defined(__arm__)
    say("armhf under the user-mode emulator: this runs the ARM code paths, but the emulator's\n"
           "costs are not a Pi's, so these ratios are no figures; on-board figures need a Pi.\n\n");
#else
    say("host32 figures (32-bit x86 on this PC).\n\n");
#endif
    say("%-44s %14s %14s %8s\n", "benchmark", "runtime", "reference", "ratio");
}

inline void row(const char *name, double runtime, double reference, const char *unit = "ns/op") {
    double scale = 1e9;
    say("%-44s %10.2f %-3s %10.2f %-3s %8.3g\n", name, runtime * scale, unit, reference * scale,
           unit, runtime / reference);
}

// Keeps a value alive so the compiler cannot drop the work that made it.
template <class T>
inline void keep(T const &v) {
    asm volatile("" : : "g"(&v) : "memory");
}

}  // namespace bench
