/*
 * Serves cycle steps by keeping one absolute stop tick per asking connection and a single timer
 * set for the earliest of them. A step request converts cycles to ticks, stores the stop, drops
 * counts that are finished and arms the timer again. When the timer fires, the same cleanup tells
 * whether a live count was due, and only then is the stop request sent. Cleanup has to come before
 * arming, since arming subtracts the current tick from the earliest stop.
 */
#include "cores/tessel_steps.h"

#include <algorithm>

#include "cores/tessel_core.h"
#include "framework/component/message_severity.h"
#include "opal/control/opal_instance_step.h"
#include "opal/core/opal_error_exception.h"
#include "opal/msg/opal_outgoing_request.h"
#include "opal/msg/opal_request_origin.h"

namespace velk {

using opal::r0main::E_ok;
using opal::r0main::E_unit_not_supported;
using opal::r0main::E_unsupported_argument_value;
using opal::r0main::OpalErrorCode;
using opal::r0main::OpalServing;

namespace {

constexpr uint64_t kSimulationTimeInstId = 1;
// Doubles as the cycleTicks result that is refused as out of range.
constexpr uint64_t kLastTick = ~uint64_t{0};

bool inCycles(const std::string& unit) {
    return unit == "cycle";
}

// The connection whose request is served, 0 for the program's own.
uint64_t askingConnection() {
    const opal::r0main::OpalRequestOrigin* origin = OpalServing::current();
    return origin ? origin->connectionId() : 0;
}

}  // namespace

// The step keeps this object's bare address, so the object must outlive any call made through
// those delegates.
TesselCycleStop::TesselCycleStop(TesselCore& core, opal::r0main::OpalInstance& instance,
                                 opal::r0main::OpalInstanceStep& step)
    : core_(core), instance_(instance) {
    step.setRemainingStepsSetDelegate(this, [](void* self, uint64_t cycles, const std::string& unit) {
        return static_cast<TesselCycleStop*>(self)->setRemaining(cycles, unit);
    });
    step.setRemainingStepsGetDelegate(this, [](void* self, uint64_t& cycles, const std::string& unit) {
        return static_cast<TesselCycleStop*>(self)->remaining(cycles, unit);
    });
    step.setStepCounterValueGetDelegate(this, [](void* self, uint64_t& cycles, const std::string& unit) {
        return static_cast<TesselCycleStop*>(self)->counted(cycles, unit);
    });
}

TesselCycleStop::~TesselCycleStop() = default;

OpalErrorCode TesselCycleStop::setRemaining(uint64_t cycles, const std::string& unit) {
    if (!inCycles(unit)) return E_unit_not_supported;
    // Without a timer nothing is stored, since rearm uses timer_ unchecked.
    if (!timer_) timer_ = core_.createTimer(getName(), this);
    if (!timer_) return opal::r0main::E_not_implemented;
    const uint64_t now = core_.currentTicks();
    const uint64_t owner = askingConnection();
    if (cycles == 0) {
        counts_.erase(owner);
    } else {
        // Both checks run before the map is touched, so a refused request leaves the earlier count
        // alone. Comparing with kLastTick - now avoids overflow in now + ticks: five ticks before
        // the end, 5 is accepted and 6 refused.
        const uint64_t ticks = core_.cycleTicks(cycles);
        if (ticks == 0) return opal::r0main::E_not_implemented;
        // A stop past the last time simulated time reaches would never come.
        if (ticks == kLastTick || ticks > kLastTick - now) return E_unsupported_argument_value;
        const opal::r0main::OpalRequestOrigin* origin = OpalServing::current();
        // A kept origin lets later cleanup see that the connection has closed. The program's own
        // count has a null origin and so is never taken for closed.
        counts_[owner] = Count{now + ticks, origin ? origin->keep() : nullptr};
    }
    dropDueAndOrphaned(now);
    rearm(now);
    return E_ok;
}

OpalErrorCode TesselCycleStop::remaining(uint64_t& cycles, const std::string& unit) {
    if (!inCycles(unit)) return E_unit_not_supported;
    const auto own = counts_.find(askingConnection());
    const uint64_t now = core_.currentTicks();
    // The stopAt > now test keeps the unsigned difference from wrapping; a missing or already due
    // count reads as 0.
    cycles =
        own != counts_.end() && own->second.stopAt > now ? core_.tickCycles(own->second.stopAt - now) : 0;
    return E_ok;
}

OpalErrorCode TesselCycleStop::counted(uint64_t& cycles, const std::string& unit) {
    if (!inCycles(unit)) return E_unit_not_supported;
    cycles = core_.cyclesRun();
    return E_ok;
}

bool TesselCycleStop::dropDueAndOrphaned(uint64_t now,
                                         std::shared_ptr<const opal::r0main::OpalRequestOrigin>* dueFor) {
    bool due = false;
    for (auto count = counts_.begin(); count != counts_.end();) {
        const bool closed = count->second.origin && !count->second.origin->connected();
        if (closed || count->second.stopAt <= now) {
            // Must run before due is updated, so that only the first live due count is recorded.
            // The map is ordered by id: if 0 and 3 are both due, dueFor gets the null origin of 0.
            if (!closed && !due && dueFor) *dueFor = count->second.origin;
            due = due || !closed;
            count = counts_.erase(count);
        } else {
            ++count;
        }
    }
    return due;
}

// Needs timer_ to exist and counts due by now to be gone. The timer takes a delay, not a tick:
// stops at 500 and 800 with now at 200 arm it for 300.
void TesselCycleStop::rearm(uint64_t now) {
    if (counts_.empty()) {
        timer_->cancel();
        return;
    }
    const auto earliest = std::min_element(counts_.begin(), counts_.end(), [](const auto& a, const auto& b) {
        return a.second.stopAt < b.second.stopAt;
    });
    timer_->set(earliest->second.stopAt - now);
}

uint64_t TesselCycleStop::timerCallback() {
    const uint64_t now = core_.currentTicks();
    std::shared_ptr<const opal::r0main::OpalRequestOrigin> owner;
    const bool due = dropDueAndOrphaned(now, &owner);
    // The timer is armed again by what is left; a non-zero answer would
    // replace that arming.
    rearm(now);
    // Nothing was due, for instance because the count that armed the timer belonged to a
    // connection since closed, so the board keeps running.
    if (!due) return 0;
    // The program's work for the connection whose count ran out.
    const opal::r0main::OpalProgramWork work(owner.get());
    opal::r0main::OpalOutgoingRequest stop;
    stop.beginRequest("simulationTime_stop", kSimulationTimeInstId);
    // A failed stop becomes a warning, so this exception does not leave the timer callback.
    try {
        instance_.sendRequest(stop);
    } catch (const opal::r0main::OpalErrorException& failure) {
        core_.report("cycle step: simulationTime_stop failed: " + failure.getMessage(),
                     loom::kSeverityWarning);
    }
    return 0;
}

}  // namespace velk
