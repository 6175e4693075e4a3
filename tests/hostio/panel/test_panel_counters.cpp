// The counters and the rate limiter on a fake clock whose sleeps advance it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostio/panel/panel_counters.h"

namespace {

using ZRK_TQB2_Tessel_Z44_UVO_NMS::PanelCounters;
using ZRK_TQB2_Tessel_Z44_UVO_NMS::vis_format_time;
using ZRK_TQB2_Tessel_Z44_UVO_NMS::vis_group_digits;

// A wall clock that moves only when the test (or a sleep) moves it.
struct FakeClock {
    uint32_t now = 1000;
    std::vector<uint32_t> sleeps;
    // Whether a sleep moves the clock (it does on a real one).
    bool sleepsTakeTime = true;
};

class Counters : public ::testing::Test {
protected:
    Counters()
        : counters([this] { return clock.now; },
                   [this](uint32_t ms) {
                       clock.sleeps.push_back(ms);
                       if (clock.sleepsTakeTime) clock.now += ms;
                   }) {}

    // One timer call after `realMs` of work since the previous one.
    void call(uint32_t realMs) {
        clock.now += realMs;
        EXPECT_EQ(counters.timerSignal(), 5u);
    }
    // A forced statistics step with `count` instructions.
    void statistics(uint64_t count) {
        uint32_t now = 0;
        ASSERT_TRUE(counters.statisticsDue(true, now));
        counters.takeStatistics(now, count);
    }

    FakeClock clock;
    PanelCounters counters;
};

TEST_F(Counters, FastSimulationSleepsToRealTimeAndSettlesAtOne) {
    counters.start(true, 0);
    // Each call's elapsed time holds the previous sleep: 80 ms every time.
    call(20);
    statistics(1);
    for (int i = 0; i < 10; ++i) call(20);
    EXPECT_EQ(clock.sleeps, std::vector<uint32_t>(11, 80));
    statistics(1000);
    counters.toggleDisplayMode();
    EXPECT_EQ(counters.valueText(clock.now), "1.00");
}

TEST_F(Counters, SlowSimulationNeverSleepsAndCatchesUpAtMostASecond) {
    counters.start(true, 0);
    std::vector<int32_t> debts;
    for (int i = 0; i < 8; ++i) {
        call(300);
        debts.push_back(counters.sleepDebtMs());
    }
    EXPECT_EQ(debts, (std::vector<int32_t>{-200, -400, -600, -800, -1000, -1000, -1000, -1000}));
    EXPECT_TRUE(clock.sleeps.empty());
    statistics(1000);
    counters.toggleDisplayMode();
    EXPECT_EQ(counters.valueText(clock.now), "0.33");

    // Fast again: the debt climbs by 80 per call and passes 0 at the 13th.
    for (int i = 0; i < 12; ++i) call(20);
    EXPECT_TRUE(clock.sleeps.empty());
    call(20);
    EXPECT_EQ(clock.sleeps, std::vector<uint32_t>{40});
}

TEST_F(Counters, OneCallSleepsAtMostHalfASecond) {
    clock.sleepsTakeTime = false;
    counters.start(true, 0);
    for (int i = 0; i < 9; ++i) call(50);
    ASSERT_EQ(counters.sleepDebtMs(), 450);
    clock.sleeps.clear();
    call(0);
    EXPECT_EQ(clock.sleeps, std::vector<uint32_t>{500});
    EXPECT_EQ(counters.sleepDebtMs(), 500);
}

TEST_F(Counters, OffNeverSleepsButStillMeasures) {
    counters.start(false, 0);
    for (int i = 0; i < 5; ++i) call(0);
    call(500);
    EXPECT_TRUE(clock.sleeps.empty());
    statistics(10);
    EXPECT_FLOAT_EQ(counters.perfIndex(), 600.0f / 500.0f);
}

TEST_F(Counters, StatisticsEveryFourthCycleAndHalfSecondUnlessForced) {
    counters.start(false, 0);
    uint32_t now = 0;
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(counters.countCycle(false));
    EXPECT_TRUE(counters.countCycle(false));
    clock.now += 499;
    EXPECT_FALSE(counters.statisticsDue(false, now));
    EXPECT_TRUE(counters.statisticsDue(true, now));
    counters.takeStatistics(now, 499);
    EXPECT_EQ(counters.instructionsPerSecond(), 1000u);
    // A forced step at the same millisecond keeps the previous rate.
    statistics(5000);
    EXPECT_EQ(counters.instructionsPerSecond(), 1000u);
    clock.now += 500;
    EXPECT_TRUE(counters.statisticsDue(false, now));
}

TEST_F(Counters, StalledProcessorFreezesElapsedTime) {
    counters.start(false, 100);
    clock.now += 3000;
    statistics(100);
    clock.now += 10000;
    statistics(100);
    EXPECT_EQ(counters.valueText(clock.now), "0s");
    counters.toggleDisplayMode();
    EXPECT_EQ(counters.shownNumber(100), 0u);
    EXPECT_EQ(counters.valueText(clock.now), "0.00");
}

TEST_F(Counters, RateLimitSwitchedOnStartsAfresh) {
    counters.start(false, 0);
    clock.now += 5000;
    counters.toggleRateLimit();
    ASSERT_TRUE(counters.rateLimitOn());
    call(20);
    EXPECT_EQ(clock.sleeps, std::vector<uint32_t>{80});
}

TEST(PanelText, GroupedCounts) {
    const std::pair<uint64_t, const char*> cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {1234567, "1,234,567"},
        {98765432101234ull, "8,765,432,101,234"},
    };
    for (const auto& [n, text] : cases) EXPECT_EQ(vis_group_digits(n), text) << n;
}

TEST(PanelText, ElapsedTimes) {
    const std::pair<uint32_t, const char*> cases[] = {
        {0, "0s"},
        {61000, "1m 01s"},
        {3661000, " 1:01:01"},
        {90061000, "1d, 1:1:1"},
    };
    for (const auto& [ms, text] : cases) EXPECT_EQ(vis_format_time(ms), text) << ms;
}

}  // namespace
