/*
 * Connects the run control and SystemC's clock to the Opal time instance. Requests from that
 * instance come in through the overridden methods and go to the run control, while changes of the
 * run state go the other way through a listener. The constructor sets up these links and the
 * destructor removes them.
 */
#include "rvx/framework/rvx_opal_simulation.h"

#include "framework/trace/opal_trace_stream.h"
#include "rvx/framework/rvx_exec_control.h"
#include "rvx/opal/rvx_opal_global_events.h"

#include <systemc>

#include <cmath>

namespace rvx {

rvx_opal_simulation::rvx_opal_simulation(rvx_exec_control& exec, OpalSimulationTime& time,
                                         OpalGlobalEvents& events)
    : exec_(exec), time_(time), events_(events) {
    time_.setControl(this);
    // Trace sources' events carry instance 1's ticks.
    loom::setTraceEventTicks([]() -> uint64_t { return sc_core::sc_time_stamp().value(); });
    exec_.set_run_state_listener([this](bool running) { time_.runStateChanged(running); });
}

rvx_opal_simulation::~rvx_opal_simulation() {
    // The listener captures this object, so it is removed before the object is gone; a later
    // change of the run state would otherwise call through a dangling pointer.
    exec_.set_run_state_listener(nullptr);
    loom::setTraceEventTicks(nullptr);
    time_.setControl(nullptr);
}

void rvx_opal_simulation::leave() {
    events_.sendShutdownLeave();
}

bool rvx_opal_simulation::running() const {
    return exec_.running();
}

uint64_t rvx_opal_simulation::ticks() const {
    return sc_core::sc_time_stamp().value();
}

uint64_t rvx_opal_simulation::tickHz() const {
    // The reciprocal of a resolution such as 1e-12 s may fall just beside a whole number, so it is
    // rounded, not truncated: 1 ps gives 1000000000000.
    return static_cast<uint64_t>(std::llround(1.0 / sc_core::sc_get_time_resolution().to_seconds()));
}

// An empty string means the request was accepted; other results become a text for the user.
std::string rvx_opal_simulation::run() {
    switch (exec_.request_run()) {
        case quorix::QEDI_RET_OK:
            return std::string();
        case quorix::QEDI_RET_TARGET_BUSY:
            return "The simulation is held stopped by a debugger's lockSimState token.";
        default:
            return "The run has ended.";
    }
}

void rvx_opal_simulation::stop() {
    exec_.request_stop();
}

}  // namespace rvx
