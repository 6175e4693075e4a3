// The front panel's instruction counter, rate display and rate limiter:
// wall-clock milliseconds (32-bit, wrapping; differences in 32-bit
// arithmetic) against 100 ms steps of simulated time from the timer. The
// clock and the sleep are injectable so that tests run them on a fake time.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

// Wall-clock milliseconds from gettimeofday, truncated to 32 bits; 0 when the
// clock fails.
uint32_t vis_now_ms();
// Blocks the calling thread for `ms` milliseconds.
void vis_sleep_ms(uint32_t ms);

// Decimal digits grouped by three with ","; at most the lowest 13 digits.
std::string vis_group_digits(uint64_t n);
// "%dd, %d:%d:%d", "%2d:%02d:%02d", "%dm %02ds" or "%ds" by the largest unit.
std::string vis_format_time(uint32_t ms);

class PanelCounters {
public:
    enum class DisplayMode { totals, rates };

    // Ticks of "clock_50Hz" between timer calls: 100 ms of simulated time.
    static constexpr uint32_t kTimerTicks = 5;
    static constexpr uint32_t kSimulatedMsPerCall = 100;
    static constexpr int32_t kMinDebtMs = -1000;
    static constexpr int32_t kMaxDebtMs = 500;
    static constexpr uint32_t kMaxElapsedMs = 1000;
    static constexpr uint32_t kStatsPeriodMs = 500;
    static constexpr int32_t kCyclesPerStats = 4;

    PanelCounters(std::function<uint32_t()> now = &vis_now_ms,
                  std::function<void(uint32_t)> sleep = &vis_sleep_ms);

    // The start values of "init": mode totals, rate limiting as given, the
    // instruction count read then, every time origin now.
    void start(bool rateLimit, uint64_t instructionCount);
    // "reset": the elapsed time and the statistics period start now.
    void restartElapsed();
    // The timer's "signal": accounts 100 ms of simulated time against the
    // real time since the last call and, with rate limiting on, sleeps off
    // the simulation's lead (one call at most 500 ms); returns 5.
    uint32_t timerSignal();
    // A GUI cycle (force: a mode click): true on every fourth unforced
    // cycle and on every forced one, restarting the cycle count.
    bool countCycle(bool force);
    // Whether the statistics step is due at `now` (read here): when forced,
    // else 500 ms after the last step.
    bool statisticsDue(bool force, uint32_t& now);
    // The statistics step at `now` with the instruction count then.
    void takeStatistics(uint32_t now, uint64_t instructionCount);

    // Rate limiting toggled by a click; switched on it starts afresh.
    void toggleRateLimit();
    void toggleDisplayMode();

    // The counter box's number and the value label's text of the mode.
    uint64_t shownNumber(uint64_t instructionCount) const;
    std::string valueText(uint32_t now) const;

    uint32_t now() const { return now_(); }
    DisplayMode displayMode() const { return displayMode_; }
    bool rateLimitOn() const { return rateLimitOn_; }
    uint64_t instructionsPerSecond() const { return instrPerSec_; }
    float perfIndex() const { return perfIndex_; }
    int32_t sleepDebtMs() const { return sleepDebtMs_; }
    uint32_t startMs() const { return startMs_; }

private:
    std::function<uint32_t()> now_;
    std::function<void(uint32_t)> sleep_;
    DisplayMode displayMode_ = DisplayMode::totals;
    bool rateLimitOn_ = false;
    uint64_t instrPerSec_ = 0;
    float perfIndex_ = 0;
    uint32_t startMs_ = 0;
    uint32_t lastStatsMs_ = 0;
    uint64_t lastInstrCount_ = 0;
    uint32_t realMsAcc_ = 0;
    uint32_t simMsAcc_ = 0;
    uint32_t lastTickMs_ = 0;
    int32_t sleepDebtMs_ = 0;
    int32_t callbackCount_ = 0;
};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
