// The simulation engine's own component: it publishes the execution-control
// port "simExec" through which components stop or shut down the simulation,
// hand over messages and obtain the global interface.
#pragma once

#include "framework/component/component.h"
#include "framework/protocol/execution_ports.h"
#include "rvx/rvx_simcontrol_if.h"

namespace rvx {

class rvx_system_component : public loom::Component {
public:
    // `controller` may be null: stop and shutdown then do nothing.
    rvx_system_component(rvx_simcontrol_if* controller, quorix::CAInterface* global_interface);

private:
    void stop();
    void stop_and_fatal_error(const std::string& text);
    void shutdown();
    void message(const char* text);
    void killed();
    quorix::CAInterface* global_interface() { return global_interface_; }

    rvx_simcontrol_if* controller_;
    quorix::CAInterface* global_interface_;
    loom::SimExecutionControlProtocolLoomComposer sim_exec_;
};

}  // namespace rvx
