// The core's steps on its debug-and-trace instance. The core executes no
// instructions, so it steps in cycles of its clock only: "step_setup" with
// the unit "cycle" arms a stop that many cycles from the request (while
// simulated time stands, that is that many cycles into the next run), and at
// that cycle the core asks instance 1 to stop simulation time. 0 steps
// disarms it. Each debugger connection (and the program itself) keeps a
// count of its own, so that one debugger's steps neither replace nor disarm
// another's: the board stops at the earliest count, and a count goes when it
// has stopped the board, when its owner disarms it, or when its owner's
// connection has closed. A count past the last time simulated time reaches
// is refused (E_unsupported_argument_value) and the owner's count before it
// stays. The step counter is the core's count of cycles run.
#pragma once

#include "framework/sched/timer.h"
#include "opal/core/opal_error_code.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace opal::r0main {
class OpalInstance;
class OpalInstanceStep;
class OpalRequestOrigin;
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
    // A connection's stop: the tick it lands at, and the asking connection
    // (null for the program's own requests).
    struct Count {
        uint64_t stopAt;
        std::shared_ptr<const opal::r0main::OpalRequestOrigin> origin;
    };

    opal::r0main::OpalErrorCode setRemaining(uint64_t cycles, const std::string& unit);
    opal::r0main::OpalErrorCode remaining(uint64_t& cycles, const std::string& unit);
    opal::r0main::OpalErrorCode counted(uint64_t& cycles, const std::string& unit);

    const char* getName() override { return "cycle_stop"; }
    uint64_t timerCallback() override;

    // Drops the counts of closed connections and those due by now; true when
    // a live one among them was due, whose connection dueFor then holds
    // when given.
    bool dropDueAndOrphaned(uint64_t now,
                            std::shared_ptr<const opal::r0main::OpalRequestOrigin>* dueFor = nullptr);
    // The timer armed for the earliest count, disarmed without one.
    void rearm(uint64_t now);

    TesselCore& core_;
    opal::r0main::OpalInstance& instance_;
    // Made at the first step, once the core knows its scheduler.
    std::unique_ptr<loom::v1_scheduler::Timer> timer_;
    // By connection id (0: the program's own requests); one each.
    std::map<uint64_t, Count> counts_;
};

}  // namespace velk
