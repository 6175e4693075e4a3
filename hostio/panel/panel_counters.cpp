/*
 * Measures the simulation's pace against the wall clock and slows it down when it runs ahead. Each
 * timer call adds real and simulated milliseconds to two accumulators; the statistics step turns
 * their ratio into the performance index, derives the instruction rate from the count's growth,
 * and clears both. start() has to come first, because it sets the origins from which all later
 * time differences are taken.
 */
#include "hostio/panel/panel_counters.h"

#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

uint32_t vis_now_ms() {
    timeval tv{};
    if (gettimeofday(&tv, nullptr) != 0) return 0;
    return static_cast<uint32_t>(static_cast<uint64_t>(tv.tv_sec) * 1000 +
                                 static_cast<uint64_t>(tv.tv_usec) / 1000);
}

void vis_sleep_ms(uint32_t ms) {
    usleep(static_cast<useconds_t>(ms) * 1000);
}

// A comma goes wherever the digits still to come number a multiple of three: 1234567 gets one
// before index 1 and one before index 4, giving 1,234,567. The modulo drops higher digits without
// a mark, so 10^13 itself shows as 0.
std::string vis_group_digits(uint64_t n) {
    constexpr uint64_t kShownLimit = 10000000000000ull;  // 10^13
    const std::string digits = std::to_string(n % kShownLimit);
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

// 3725000 ms is 3725 s and gives " 1:02:05"; 90061000 ms leaves 3661 s after one day and gives
// "1d, 1:1:1", as the day form does not pad.
std::string vis_format_time(uint32_t ms) {
    const int days = static_cast<int>(ms / 86400000u);
    const int s = static_cast<int>((ms / 1000u) % 86400u);
    const int hours = s / 3600;
    const int minutes = (s % 3600) / 60;
    const int seconds = s % 60;
    char text[64];
    if (days > 0) {
        std::snprintf(text, sizeof text, "%dd, %d:%d:%d", days, hours, minutes, seconds);
    } else if (hours > 0) {
        std::snprintf(text, sizeof text, "%2d:%02d:%02d", hours, minutes, seconds);
    } else if (minutes > 0) {
        std::snprintf(text, sizeof text, "%dm %02ds", minutes, seconds);
    } else {
        std::snprintf(text, sizeof text, "%ds", seconds);
    }
    return text;
}

PanelCounters::PanelCounters(std::function<uint32_t()> now, std::function<void(uint32_t)> sleep)
    : now_(std::move(now)), sleep_(std::move(sleep)) {}

void PanelCounters::start(bool rateLimit, uint64_t instructionCount) {
    const uint32_t now = now_();
    displayMode_ = DisplayMode::totals;
    rateLimitOn_ = rateLimit;
    instrPerSec_ = 0;
    perfIndex_ = 0;
    startMs_ = lastStatsMs_ = lastTickMs_ = now;
    lastInstrCount_ = instructionCount;
    realMsAcc_ = simMsAcc_ = 0;
    sleepDebtMs_ = 0;
    callbackCount_ = 0;
}

void PanelCounters::restartElapsed() {
    startMs_ = lastStatsMs_ = now_();
}

uint32_t PanelCounters::timerSignal() {
    const uint32_t now = now_();
    // Unsigned subtraction survives the wrap of the 32-bit clock: from 4294967290 to 4 it yields
    // 10.
    const uint32_t elapsed = now - lastTickMs_;
    lastTickMs_ = now;
    realMsAcc_ += elapsed;
    simMsAcc_ += kSimulatedMsPerCall;
    // The accumulators are fed before this exit, so the performance index keeps working with rate
    // limiting off.
    if (!rateLimitOn_) return kTimerTicks;
    // The debt is the simulation's lead in milliseconds. From 0, a call after 30 ms makes it 70
    // and sleeps 70 ms; that sleep counts in the next call's elapsed time and so pays the debt
    // back. Capping elapsed keeps one long pause from weighing more than 1000 ms.
    const int32_t debt = sleepDebtMs_ + static_cast<int32_t>(kSimulatedMsPerCall) -
                         static_cast<int32_t>(std::min(elapsed, kMaxElapsedMs));
    if (debt < kMinDebtMs) {
        // Lag is remembered only down to this floor, which bounds how long the simulation may run
        // unthrottled to catch up.
        sleepDebtMs_ = kMinDebtMs;
    } else if (debt > kMaxDebtMs) {
        sleepDebtMs_ = kMaxDebtMs;
        sleep_(static_cast<uint32_t>(kMaxDebtMs));
    } else {
        sleepDebtMs_ = debt;
        if (debt > 0) sleep_(static_cast<uint32_t>(debt));
    }
    return kTimerTicks;
}

bool PanelCounters::countCycle(bool force) {
    if (!force && ++callbackCount_ < kCyclesPerStats) return false;
    callbackCount_ = 0;
    return true;
}

bool PanelCounters::statisticsDue(bool force, uint32_t& now) {
    now = now_();
    return force || now - lastStatsMs_ >= kStatsPeriodMs;
}

void PanelCounters::takeStatistics(uint32_t now, uint64_t instructionCount) {
    const uint32_t diff = now - lastStatsMs_;
    // With no time passed the old rate stays, which avoids a division by zero; 5000 instructions
    // in 500 ms give 10000 per second.
    if (diff != 0) instrPerSec_ = (instructionCount - lastInstrCount_) * 1000 / diff;
    if (realMsAcc_ != 0) perfIndex_ = static_cast<float>(simMsAcc_) / static_cast<float>(realMsAcc_);
    realMsAcc_ = simMsAcc_ = 0;
    if (instructionCount == lastInstrCount_) {
        // The processor stands still: so does the elapsed time.
        perfIndex_ = 0;
        // Moving the origin by the whole period cancels that period from now - startMs_ in
        // valueText().
        startMs_ += diff;
    }
    lastStatsMs_ = now;
    lastInstrCount_ = instructionCount;
}

void PanelCounters::toggleRateLimit() {
    rateLimitOn_ = !rateLimitOn_;
    if (rateLimitOn_) {
        // A fresh tick and a zero debt keep time from before the switch from causing a sleep or
        // granting credit.
        lastTickMs_ = now_();
        sleepDebtMs_ = 0;
    }
}

void PanelCounters::toggleDisplayMode() {
    displayMode_ = displayMode_ == DisplayMode::totals ? DisplayMode::rates : DisplayMode::totals;
}

uint64_t PanelCounters::shownNumber(uint64_t instructionCount) const {
    return displayMode_ == DisplayMode::totals ? instructionCount : instrPerSec_;
}

std::string PanelCounters::valueText(uint32_t now) const {
    if (displayMode_ == DisplayMode::totals) return vis_format_time(now - startMs_);
    char text[64];
    std::snprintf(text, sizeof text, "%01.2f", static_cast<double>(perfIndex_));
    return text;
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
