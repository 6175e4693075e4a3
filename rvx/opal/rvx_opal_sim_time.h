// Instance 1, "framework.SimulationTime": simulation time as debuggers see
// it ("simulationTime_get", "simulationTime_run", "simulationTime_stop")
// and OPAL_SIMULATION_TIME_EVENT on every change of the export layer's run
// state.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "opal/instance/opal_instance.h"
#include "opal/msg/opal_received_request.h"
#include "rvx/opal/rvx_opal_global_events.h"

namespace rvx {

class OpalRouter;

// What the export layer offers the instance; any thread may call it.
class OpalSimulationControl {
public:
    // The export layer's one run state.
    virtual bool running() const = 0;
    // SystemC time in units of its time resolution, and their rate.
    virtual uint64_t ticks() const = 0;
    virtual uint64_t tickHz() const = 0;
    // The one run function: empty when the run was requested, else the text
    // that says why it was refused.
    virtual std::string run() = 0;
    // The controller's stop.
    virtual void stop() = 0;

protected:
    ~OpalSimulationControl() = default;
};

class OpalSimulationTime {
public:
    static constexpr uint64_t kInstId = 1;
    static constexpr const char* kInstanceName = "framework.SimulationTime";

    // Creates instance 1 on a channel of the calling thread, which must own
    // the router's global instance. Without a control, time stands at 0,
    // nothing runs and "simulationTime_run" is refused.
    explicit OpalSimulationTime(OpalRouter& router);
    OpalSimulationTime(const OpalSimulationTime&) = delete;
    OpalSimulationTime& operator=(const OpalSimulationTime&) = delete;

    // control may be null (detached); it must outlive its attachment.
    void setControl(OpalSimulationControl* control);
    // Called by the export layer whenever its run state may have changed:
    // sends OPAL_SIMULATION_TIME_EVENT when running differs from the last
    // state sent (initially stopped).
    void runStateChanged(bool running);
    uint64_t ticks() const;

    opal::r0main::OpalInstance& instance() { return instance_; }
    OpalEventService& events() { return events_; }

private:
    void simulationTime_get(opal::r0main::OpalReceivedRequest& request);
    void simulationTime_run(opal::r0main::OpalReceivedRequest& request);
    void simulationTime_stop(opal::r0main::OpalReceivedRequest& request);

    opal::r0main::OpalInstance instance_;
    OpalEventService events_;
    std::atomic<OpalSimulationControl*> control_{nullptr};
    std::mutex stateMutex_;  // orders the events of concurrent changes
    bool lastSent_ = false;
};

}  // namespace rvx
