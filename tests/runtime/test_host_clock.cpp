/*
 * Checks bit counts at several integer widths, and clock readings against facts that hold on any
 * run, such as order and lower bounds.
 */
#include "runtime/host_clock.h"

#include <gtest/gtest.h>

namespace {

TEST(BitCount, CountsEveryWidth) {
    EXPECT_EQ(glr::countBits8(0), 0u);
    EXPECT_EQ(glr::countBits8(0xFF), 8u);
    EXPECT_EQ(glr::countBits16(0x8001), 2u);
    EXPECT_EQ(glr::countBits(0x80000001u), 2u);
    EXPECT_EQ(glr::countBits64(~0ull), 64u);
    EXPECT_EQ(glr::countBits64(0x0101010101010101ull), 8u);
}

TEST(HostClock, MonotonicReadingsNeverDecrease) {
    glr::HostClock clock;
    EXPECT_EQ(clock.rate(), 1000000000u);
    uint64_t a = 0, b = 0, res = 0;
    ASSERT_EQ(clock.now(a), 0);
    ASSERT_EQ(clock.now(b), 0);
    EXPECT_LE(a, b);
    ASSERT_EQ(clock.resolution(res), 0);
    EXPECT_GT(res, 0u);
}

TEST(HostClock, WallAndCpuReadingsAndCalendar) {
    uint64_t wall = 0, user = 0, sys = 0;
    ASSERT_EQ(glr::readWallClockMicros(wall), 0);
    // The bound is 1.6e9 seconds expressed in microseconds, so a reading in milliseconds would
    // fall short.
    EXPECT_GT(wall, 1600000000ull * 1000000ull);
    EXPECT_EQ(glr::readProcessCpuTimes(user, sys), 0);
    struct tm tm {};
    ASSERT_TRUE(glr::toUtcTime(86400, tm));
    // 86400 s is one day past the epoch, hence day 2; tm_year counts from 1900, so 1970 is 70.
    EXPECT_EQ(tm.tm_year, 70);
    EXPECT_EQ(tm.tm_mday, 2);
    EXPECT_TRUE(glr::toLocalTime(0, tm));
}

}  // namespace
