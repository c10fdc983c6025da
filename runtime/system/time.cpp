// The microsecond clock, busy waits, the silent tone and the date record,
// all from the time of day.
#include <stddef.h>
#include <sys/time.h>
#include <time.h>

#include "arith/arith.h"
#include "core/core.h"
#include "platform/platform.h"

namespace {

// The clock as a 32-bit number of microseconds: it wraps every 71.6 minutes,
// so only differences taken in 32-bit arithmetic are meaningful.
uint32_t micros() {
    struct timeval tv;
    pf::gettimeofday(&tv);
    return static_cast<uint32_t>(tv.tv_sec) * 1000000u + static_cast<uint32_t>(tv.tv_usec);
}

}  // namespace

extern "C" {

int32_t intr82(void) { return static_cast<int32_t>(micros()); }

void intr94(int32_t n) {
    uint32_t start = micros();
    while (static_cast<int32_t>(micros() - start) < n) {
    }
}

void intr39(int32_t, int32_t ticks, int32_t) { intr94(rt::wrapmul(ticks, 54925)); }

uint8_t *intr95(void) {
    struct timeval tv;
    pf::gettimeofday(&tv);
    dseg.time_t[0] = static_cast<uint32_t>(tv.tv_sec);
    dseg.time_t[1] = static_cast<uint32_t>(tv.tv_usec);
    time_t secs = static_cast<time_t>(tv.tv_sec);
    struct tm t;
    localtime_r(&secs, &t);
    const int fields[8] = {t.tm_year, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min,
                           t.tm_sec, static_cast<int>(rt::udiv(static_cast<uint32_t>(tv.tv_usec), 10000).quot), t.tm_wday};
    for (int i = 0; i < 8; ++i) dseg.dtime[i] = static_cast<uint8_t>(fields[i]);
    return dseg.dtime;
}

}  // extern "C"
