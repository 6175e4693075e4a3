#include "cores/tessel_steps.h"

#include "cores/tessel_core.h"
#include "framework/component/message_severity.h"
#include "opal/control/opal_instance_step.h"
#include "opal/core/opal_error_exception.h"
#include "opal/msg/opal_outgoing_request.h"

namespace velk {

using opal::r0main::E_ok;
using opal::r0main::E_unit_not_supported;
using opal::r0main::OpalErrorCode;

namespace {

constexpr uint64_t kSimulationTimeInstId = 1;

bool inCycles(const std::string& unit) {
    return unit == "cycle";
}

}  // namespace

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
    if (!timer_) timer_ = core_.createTimer(getName(), this);
    if (!timer_) return opal::r0main::E_not_implemented;
    timer_->cancel();
    if (cycles == 0) return E_ok;
    const uint64_t ticks = core_.cycleTicks(cycles);
    if (ticks == 0) return opal::r0main::E_not_implemented;
    timer_->set(ticks);
    return E_ok;
}

OpalErrorCode TesselCycleStop::remaining(uint64_t& cycles, const std::string& unit) {
    if (!inCycles(unit)) return E_unit_not_supported;
    cycles = timer_ && timer_->isSet() ? core_.tickCycles(timer_->remaining()) : 0;
    return E_ok;
}

OpalErrorCode TesselCycleStop::counted(uint64_t& cycles, const std::string& unit) {
    if (!inCycles(unit)) return E_unit_not_supported;
    cycles = core_.cyclesRun();
    return E_ok;
}

uint64_t TesselCycleStop::timerCallback() {
    opal::r0main::OpalOutgoingRequest stop;
    stop.beginRequest("simulationTime_stop", kSimulationTimeInstId);
    try {
        instance_.sendRequest(stop);
    } catch (const opal::r0main::OpalErrorException& failure) {
        core_.report("cycle step: simulationTime_stop failed: " + failure.getMessage(),
                     loom::kSeverityWarning);
    }
    return 0;
}

}  // namespace velk
