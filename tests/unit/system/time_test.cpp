// Goal: the clock, waits and date record, at chosen times of day. Method: the
// simulated platform's clock, which moves on a set step at every reading.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include "clock.h"
#include "platform/platform.h"
#include "rig.h"

namespace {

TEST(Time, DateRecordInLocalTime) {
    setenv("TZ", "UTC0", 1);
    tzset();
    // 2024-03-05 14:07:09.123456 UTC, a Tuesday.
    sim::clock(1709647629, 123456, 0);
    uint8_t *d = intr95();
    EXPECT_EQ(d, dseg.dtime);
    const uint8_t want[8] = {124, 3, 5, 14, 7, 9, 12, 2};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(d[i], want[i]) << i;
    EXPECT_EQ(dseg.time_t[0], 1709647629u);
    EXPECT_EQ(dseg.time_t[1], 123456u);
    // The zone is the process's own.
    setenv("TZ", "XST-3", 1);
    tzset();
    intr95();
    EXPECT_EQ(dseg.dtime[3], 17);
}

TEST(Time, ClockIsMicrosecondsModuloTwoToThe32) {
    sim::clock(4294, 967295, 0);  // 4294967295 microseconds
    EXPECT_EQ(intr82(), -1);
    sim::clock(4294, 967296, 0);
    EXPECT_EQ(intr82(), 0);
    sim::clock(4294, 967295, 1000000);
    int32_t a = intr82(), b = intr82();
    EXPECT_EQ(static_cast<uint32_t>(b) - static_cast<uint32_t>(a), 1000000u);
}


TEST(Time, WaitsEndOnTheFirstReadingPastTheirLength) {
    struct {
        void (*wait)();
        int32_t step;
        uint32_t elapsed;  // at the reading after the wait
    } cases[] = {
        {[] { intr94(1000); }, 10, 1000 + 10},
        {[] { intr94(0); }, 10, 10 + 10},      // two readings, then ours
        {[] { intr94(-5); }, 10, 10 + 10},
        {[] { intr39(1, 2, 1024); }, 1, 109850 + 1},
        {[] { intr39(0, 0, 0); }, 1, 1 + 1},
        {[] { intr39(0, 39099, 0); }, 1, 1 + 1},  // the product is negative
        {[] { intr94(100); }, 30, 120 + 30},
    };
    for (auto c : cases) {
        // Start near the wrap of the 32-bit counter: the wait must not care.
        sim::clock(4294, 967000, c.step);
        uint32_t start = 4294967000u;
        c.wait();
        EXPECT_EQ(static_cast<uint32_t>(intr82()) - start, c.elapsed);
    }
}

// Time is 64 bits wide: the date goes on past 2038-01-19 03:14:07 UTC,
// where a 32-bit time_t wraps to 1901.
TEST(Time, TheDatePast2038) {
    setenv("TZ", "UTC0", 1);
    tzset();
    struct {
        int64_t seconds;
        uint8_t want[8];  // year - 1900, month, day, hour, minute, second, hundredths, weekday
    } cases[] = {
        {2147483647, {138, 1, 19, 3, 14, 7, 0, 2}},
        {2147483648, {138, 1, 19, 3, 14, 8, 0, 2}},  // one second past the 32-bit end
        {4102444800, {200, 1, 1, 0, 0, 0, 0, 5}},    // 2100-01-01, a Friday
        {5869583999, {255, 12, 31, 23, 59, 59, 0, 3}},  // the record's last year, 2155
    };
    for (const auto &c : cases) {
        sim::clock(c.seconds, 0, 0);
        const uint8_t *d = intr95();
        for (int i = 0; i < 8; ++i) EXPECT_EQ(d[i], c.want[i]) << c.seconds << " field " << i;
        EXPECT_EQ(dseg.time_t[0], static_cast<uint32_t>(c.seconds)) << "the record keeps the low word";
    }
}

}  // namespace

namespace {

// The virtual clock before 1970 is a negative second and a positive part
// of it, as the system's clock gives it: never negative microseconds.
TEST(Time, TheVirtualClockBefore1970HasNoNegativeParts) {
    struct {
        int64_t seconds;
        int32_t micros;
        int64_t sec;
        long usec;
    } cases[] = {{-1, 500000, -1, 500000}, {0, -1, -1, 999999}, {-2, -250000, -3, 750000}, {5, 7, 5, 7}};
    for (const auto &c : cases) {
        sim::clock(c.seconds, c.micros, 0);
        timeval tv{};
        ASSERT_EQ(pf::gettimeofday(&tv), 0);
        EXPECT_EQ(int64_t{tv.tv_sec}, c.sec) << c.seconds << " s " << c.micros << " us";
        EXPECT_EQ(int64_t{tv.tv_usec}, int64_t{c.usec}) << c.seconds << " s " << c.micros << " us";
        timespec ts{};
        ASSERT_EQ(pf::clock_gettime(CLOCK_REALTIME, &ts), 0);
        EXPECT_EQ(int64_t{ts.tv_sec}, c.sec) << c.seconds;
        EXPECT_EQ(ts.tv_nsec, c.usec * 1000) << c.seconds;
    }
}

}  // namespace
