/*
 * Converts cycle counts into scheduler ticks and keeps the countdown right while the clock
 * changes. A request is either armed, as the main timer plus the cycles left for later chunks, or
 * pending, as a plain cycle count with no usable frequency. Arming picks the form, expiry
 * continues with the next chunk or asks the owner, and a frequency change reads the remaining
 * cycles and arms again. The cached frequency is what ties running ticks to cycles.
 */
#include "framework/clock/clock_timer_impl.h"

#include <algorithm>

#include "framework/schedaccess/tick_conversion.h"
#include "runtime/bool_text.h"
#include "runtime/environment.h"

namespace loom {
namespace {

bool localTimeEnabled() {
    std::string value;
    return GLWEnvironmentVariables::try_get_env(kTimerLocalTimeVariable, value, true) &&
           parseBool(value.c_str(), nullptr);
}

}  // namespace

ClockTimer64_Impl::ClockTimer64_Impl(const std::string& ownerName,
                                     v1_scheduler::SchedulerInterfaceForComponents* scheduler)
    : name_(ownerName), scheduler_(scheduler) {
    timeZero_ = std::make_unique<TimerAt0>(name_, scheduler_, this);
    // Read once per timer, so changing the variable later does not affect timers that exist.
    useLocalTime_ = localTimeEnabled();
    if (scheduler_) main_.reset(scheduler_->createTimer(name_.c_str(), this));
}

ClockTimer64_Impl::~ClockTimer64_Impl() {
    // The clock and both scheduler timers hold plain pointers to this object, so all three are
    // released before its other members go.
    if (clock_) clock_->unregisterObserver(this);
    timeZero_.reset();
    main_.reset();
}

void ClockTimer64_Impl::armMain(uint64_t ticks) {
    if (main_) main_->set(ticks);
}

void ClockTimer64_Impl::cancelMain() {
    if (main_) main_->cancel();
}

bool ClockTimer64_Impl::mainIsSet() {
    return main_ && main_->isSet();
}

uint64_t ClockTimer64_Impl::mainRemaining() {
    return main_ ? main_->remaining() : 0;
}

uint64_t ClockTimer64_Impl::localTimeOffset() {
    if (scheduler_ == nullptr) return 0;
    v1_scheduler::SchedulerThread* thread = scheduler_->currentThread();
    v1_scheduler::SchedulerRunnable* runnable = thread ? thread->getRunnable() : nullptr;
    uint64_t offset = 0;
    if (runnable == nullptr || !runnable->getThreadProperty(v1_scheduler::TP_LOCAL_TIME_OFFSET, &offset))
        return 0;
    return offset;
}

void ClockTimer64_Impl::set(uint64_t cycles) {
    const uint64_t offset = useLocalTime_ ? localTimeOffset() : 0;
    if (clock_ && cachedFrequency_ != 0.0) {
        // A request of 2^30 + 5 cycles arms 2^30 and leaves 5 for the next expiry; "signal" is
        // called only after those 5.
        const uint64_t arming = std::min(cycles, kChunkLimit);
        laterCycles_ = cycles - arming;
        armMain(offset + cyclesToTicks(arming, clock_, scheduler_));
    } else if (cycles != 0) {
        laterCycles_ = 0;
        pendingCycles_ = cycles;
        pending_ = true;
    } else {
        // Zero cycles need no frequency, so the timer is armed even without a clock.
        armMain(offset);
    }
}

void ClockTimer64_Impl::cancel() {
    pending_ = false;
    laterCycles_ = 0;
    cancelMain();
}

bool ClockTimer64_Impl::isSet() {
    return mainIsSet() || pending_;
}

uint64_t ClockTimer64_Impl::remaining() {
    if (pending_) return pendingCycles_;
    return clock_ ? remainingCycles() : 0;
}

uint64_t ClockTimer64_Impl::remainingCycles() {
    uint64_t ticks = mainRemaining();
    // The subtraction is capped so that the unsigned value cannot wrap: 3 ticks with an offset of
    // 5 give 0.
    if (useLocalTime_) ticks -= std::min(ticks, localTimeOffset());
    return ticksToCycles(ticks, cachedFrequency_, scheduler_) + laterCycles_;
}

void ClockTimer64_Impl::setClock(v1_scheduler::FrequencySource* clock) {
    if (clock_) clock_->unregisterObserver(this);
    clock_ = clock;
    frequencyUpdate();
    if (clock_) clock_->registerObserver(this);
}

uint64_t ClockTimer64_Impl::timerCallback() {
    if (clock_ == nullptr) return 0;
    uint64_t next = 0;
    if (laterCycles_ != 0) {
        next = std::min(laterCycles_, kChunkLimit);
        laterCycles_ -= next;
    } else {
        const uint64_t answer = callSignal();
        // An answer of 0 keeps whatever a "set" inside "signal" armed,
        // including the cycles beyond its first chunk.
        if (answer != 0) {
            next = std::min(answer, kChunkLimit);
            laterCycles_ = answer - next;
        }
    }
    // At 0 Hz cycles cannot become ticks, so the whole rest is held as pending and the main timer
    // stops until frequencyUpdate arms it.
    if (cachedFrequency_ == 0.0 && next != 0) {
        pendingCycles_ = next + laterCycles_;
        laterCycles_ = 0;
        pending_ = true;
        return 0;
    }
    return cyclesToTicks(next, clock_, scheduler_);
}

void ClockTimer64_Impl::frequencyUpdate() {
    if (clock_ == nullptr) return;
    const double frequency = clock_->getFrequency();
    // A pending request must go on even at an unchanged frequency: it may have been made without a
    // clock, before one of the former frequency was connected.
    if (frequency == cachedFrequency_ && !pending_) return;
    // Cycles and activity are read before the cancel and before the cached frequency is replaced.
    // With 100 cycles left, a doubled frequency still leaves 100 cycles, in half the time.
    const uint64_t cycles = pending_ ? pendingCycles_ : remainingCycles();
    const bool active = mainIsSet() || pending_;
    laterCycles_ = 0;
    pending_ = false;
    cancelMain();
    cachedFrequency_ = frequency;
    if (active) set(cycles);
}

// Unlike a drop to 0 Hz, losing the source discards the request. The pointer is cleared, so the
// destructor will not unregister from a dead source.
void ClockTimer64_Impl::sourceDestroyed() {
    pending_ = false;
    clock_ = nullptr;
    laterCycles_ = 0;
    cancelMain();
}

void ClockTimer64_Impl::atTimeZero() {
    clockKnownAtTimeZero_ = clock_ && clock_->getFrequencyIfKnown() != -1.0;
}

}  // namespace loom
