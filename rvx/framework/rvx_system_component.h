// The simulation engine's own component. It publishes two ports:
// - "simExec", through which components stop or shut down the simulation,
//   hand over messages and obtain the global interface;
// - "qediExec", to which every debug interface connects: the simulation's
//   execution control for debuggers (rvx_exec_control).
//
// The rule for this program's own callers of debug-interface operations: an
// operation other than a memory access, application loading and the bypass
// command "LoadApp:" is called on the simulation thread. A caller on another
// host thread (a trace plug-in's own thread, for example) wraps the call in a
// loom::Runnable and hands it to "runRunnable", which runs it on the
// simulation thread and returns when it has run. The three exceptions hand
// themselves over in the same way whenever "getProxyingOK" says so, which it
// does on every thread but the simulation's.
#pragma once

#include "framework/component/component.h"
#include "framework/protocol/execution_ports.h"
#include "rvx/framework/rvx_exec_control.h"
#include "rvx/rvx_simcontrol_if.h"

namespace rvx {

class rvx_system_component : public loom::Component {
public:
    // Built on the simulation thread. `controller` may be null: stop and
    // shutdown then do nothing.
    rvx_system_component(rvx_simcontrol_if* controller, quorix::CAInterface* global_interface);

    rvx_exec_control& exec_control() { return exec_control_; }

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
    rvx_exec_control exec_control_;
};

}  // namespace rvx
