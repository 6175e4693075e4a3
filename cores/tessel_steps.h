// The core's steps on its debug-and-trace instance. The core executes no
// instructions, so it steps in cycles of its clock only: "step_setup" with
// the unit "cycle" arms a stop that many cycles ahead (while simulated time
// stands, that is that many cycles into the next run), and at that cycle
// the core asks instance 1 to stop simulation time. 0 steps disarms it. The
// step counter is the core's count of cycles run.
#pragma once

#include "framework/sched/timer.h"
#include "opal/core/opal_error_code.h"

#include <cstdint>
#include <memory>
#include <string>

namespace opal::r0main {
class OpalInstance;
class OpalInstanceStep;
}  // namespace opal::r0main

namespace velk {

class TesselCore;

class TesselCycleStop : private loom::v1_scheduler::TimerCallback {
public:
    // Gives `step` its delegates, which then call this object.
    TesselCycleStop(TesselCore& core, opal::r0main::OpalInstance& instance,
                    opal::r0main::OpalInstanceStep& step);
    ~TesselCycleStop() override;
    TesselCycleStop(const TesselCycleStop&) = delete;
    TesselCycleStop& operator=(const TesselCycleStop&) = delete;

private:
    opal::r0main::OpalErrorCode setRemaining(uint64_t cycles, const std::string& unit);
    opal::r0main::OpalErrorCode remaining(uint64_t& cycles, const std::string& unit);
    opal::r0main::OpalErrorCode counted(uint64_t& cycles, const std::string& unit);

    const char* getName() override { return "cycle_stop"; }
    uint64_t timerCallback() override;

    TesselCore& core_;
    opal::r0main::OpalInstance& instance_;
    // Made at the first step, once the core knows its scheduler.
    std::unique_ptr<loom::v1_scheduler::Timer> timer_;
};

}  // namespace velk
