// The microsecond clock, busy waits and the date record, all from the time
// of day.
#include <stddef.h>
#include <sys/time.h>
#include <time.h>

#include "core/core.h"
#include "platform/platform.h"
#include "system.h"

namespace rt {

uint32_t micros() {
    struct timeval tv;
    pf::gettimeofday(&tv);
    return static_cast<uint32_t>(tv.tv_sec) * 1000000u + static_cast<uint32_t>(tv.tv_usec);
}

void spin(int32_t n) {
    // Called before the start is read, so the time it takes is not counted in n.
    beforewait();
    uint32_t start = micros();
    // The unsigned difference survives a wrap of the clock: start 4294967290 and a reading of 4
    // give 10.
    while (static_cast<int32_t>(micros() - start) < n) {
    }
}

}  // namespace rt

extern "C" {

int32_t intr82(void) { return static_cast<int32_t>(rt::micros()); }

void intr94(int32_t n) { rt::spin(n); }

// The pointer returned is to the shared record, which the next call overwrites.
uint8_t *intr95(void) {
    struct timeval tv;
    pf::gettimeofday(&tv);
    dseg.time_t[0] = static_cast<uint32_t>(tv.tv_sec);
    dseg.time_t[1] = static_cast<uint32_t>(tv.tv_usec);
    time_t secs = static_cast<time_t>(tv.tv_sec);
    struct tm t;
    localtime_r(&secs, &t);
    // Years count from 1900, so 2024 is stored as 124; 987654 microseconds become 98 hundredths.
    const int fields[8] = {t.tm_year, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min,
                           t.tm_sec, static_cast<int>(tv.tv_usec / 10000), t.tm_wday};
    for (int i = 0; i < 8; ++i) dseg.dtime[i] = static_cast<uint8_t>(fields[i]);
    return dseg.dtime;
}

}  // extern "C"
