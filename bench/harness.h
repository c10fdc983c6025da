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

#include <stdint.h>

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

// A measure ends after `least` rounds once each way has run for a tenth of
// a second in all, or after 400 rounds. The machine slows a way down at
// random moments (another guest on the same core, a page to fault in), never
// speeds it up, so the best round of enough of them is the way's own cost,
// however short a round is.
inline bool enough(int round, int least, double spent) {
    if (getenv("PIRT_BENCH_ROUNDS") != nullptr) return round >= rounds(least);
    return round >= 400 || (round >= least && spent >= 0.1);
}

// Seconds per call of fn (which does `per` operations), the best round.
template <class F>
double perop(F fn, long per) {
    double best = 1e30, spent = 0;
    for (int round = 0; !enough(round, 7, spent); ++round) {
        double t0 = now();
        fn();
        double t = now() - t0;
        spent += t;
        best = std::min(best, t / per);
    }
    return best;
}

// Seconds per operation of a and of b (each does `per` operations), the
// best round of each, the rounds taken in turn: a machine that slows down
// or speeds up during the run then shifts both ways alike, not the ratio.
// Before each way's round its preparation runs, not timed (a mode set,
// where the two ways need different screens).
template <class PA, class A, class PB, class B>
std::pair<double, double> pairwith(PA prepa, A a, PB prepb, B b, long per) {
    double besta = 1e30, bestb = 1e30, spenta = 0, spentb = 0;
    for (int round = 0; !enough(round, 9, std::min(spenta, spentb)); ++round) {
        prepa();
        double t0 = now();
        a();
        double t1 = now();
        prepb();
        double t2 = now();
        b();
        double t3 = now();
        spenta += t1 - t0;
        spentb += t3 - t2;
        besta = std::min(besta, (t1 - t0) / per);
        bestb = std::min(bestb, (t3 - t2) / per);
    }
    return {besta, bestb};
}

// The same without preparations.
template <class A, class B>
std::pair<double, double> pair(A a, B b, long per) {
    return pairwith([] {}, a, [] {}, b, per);
}

// Before the first measure the processor is kept busy for a third of a
// second, so that it has reached its working clock before the first rows.
inline void settle() {
    volatile uint32_t spin = 0;
    for (double end = now() + 0.33; now() < end;)
        for (int i = 0; i < 10000; ++i) spin = spin + 1;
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
    say("%-56s %14s %14s %8s\n", "benchmark", "runtime", "reference", "ratio");
}

// Times in seconds, printed as nanoseconds (or times scale, for another unit).
inline void row(const char *name, double runtime, double reference, const char *unit = "ns/op", double scale = 1e9) {
    say("%-56s %10.2f %-3s %10.2f %-3s %8.3g\n", name, runtime * scale, unit, reference * scale,
           unit, runtime / reference);
}

// Keeps a value alive so the compiler cannot drop the work that made it.
template <class T>
inline void keep(T const &v) {
    asm volatile("" : : "g"(&v) : "memory");
}

}  // namespace bench
