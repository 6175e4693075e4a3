// The export layer's side of Opal's fixed instances for one run: instance 1
// sees the simulation through the run state, the run function and the stop
// of "qediExec", its events follow every change of the run state, and at
// the end of the run every stream of OPAL_SHUTDOWN_LEAVE is told.
#pragma once

#include "rvx/opal/rvx_opal_sim_time.h"

namespace rvx {

class rvx_exec_control;
class OpalGlobalEvents;

class rvx_opal_simulation final : private OpalSimulationControl {
public:
    // On the simulation thread, before the run begins.
    rvx_opal_simulation(rvx_exec_control& exec, OpalSimulationTime& time, OpalGlobalEvents& events);
    // Detaches from instance 1 and from the run state.
    ~rvx_opal_simulation();
    rvx_opal_simulation(const rvx_opal_simulation&) = delete;
    rvx_opal_simulation& operator=(const rvx_opal_simulation&) = delete;

    // When the run has ended (after its last stop): OPAL_SHUTDOWN_LEAVE to
    // every stream of it.
    void leave();

private:
    bool running() const override;
    uint64_t ticks() const override;
    uint64_t tickHz() const override;
    std::string run() override;
    void stop() override;

    rvx_exec_control& exec_;
    OpalSimulationTime& time_;
    OpalGlobalEvents& events_;
};

}  // namespace rvx
