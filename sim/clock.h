// The simulated platform's one clock, of three kinds:
//   real     the system's clock, every wait waited
//   fast     the system's clock, but sleeps and vertical-blank waits end at
//            once (PIRT_SIM_CLOCK=fast)
//   virtual  starts at a set moment and moves only as the program waits
//            (PIRT_SIM_CLOCK=virtual[:EPOCH], and the tests' sim::clock):
//            every reading moves it on by a step (a microsecond unless a
//            test sets another), so that a program polling the clock still
//            sees time pass and a busy delay of n microseconds ends after n
//            readings; a sleep moves it to its end, a vertical-blank wait to
//            the next sixtieth, a wait for input to the script's next event.
#pragma once

#include <stdint.h>
#include <sys/time.h>
#include <time.h>

namespace simclock {

enum class kind { real, fast, virt };

constexpr int64_t second = 1000000000, frametime = second / 60;

// The kind and moment of PIRT_SIM_CLOCK (settings.h), from the start again.
void fromsettings();

// The virtual clock, from the start again: the first reading of the time of
// day gives epochmicros, and each reading after it step microseconds more.
void virtualfrom(int64_t epochmicros, int64_t stepmicros);

kind now();

// Nanoseconds since the clock started.
int64_t elapsed();

// The time of day and the monotonic and real-time clocks; false for the
// system's own.
bool timeofday(timeval &tv);
bool gettime(clockid_t clock, timespec &ts);

// An absolute or relative sleep; false to sleep on the system's clock.
bool sleep(clockid_t clock, int flags, const timespec &until);

// A wait for the vertical blank: the virtual clock moves to the next
// sixtieth; false when the wait is still to be made.
bool frame();

// The clock at least at `at` nanoseconds: the virtual one moves there, the
// others are waited for.
void reach(int64_t at);

// The system's monotonic clock, in nanoseconds: the real time that waits
// take, whatever the kind (a page's turns, a display's ticks); and what is
// left of a sleep, relative or to a deadline on `clock`, on the system's.
int64_t monotonic();
int64_t left(clockid_t clock, int flags, const timespec &until);

// The system's sleep, relative or to a deadline, as the kernel's
// clock_nanosleep (its error number, EINTR when a signal ends it early) on
// every target.
int nap(clockid_t clock, int flags, const timespec &until);

// The system's monotonic clock's next sixtieth of a second, and a sleep to
// it: a display's wait that really waits (the old firmware's, and the
// viewer's).
timespec nexttick();
void sleeptotick();

}  // namespace simclock
