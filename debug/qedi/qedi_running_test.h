// The test that debug operations needing a stopped simulation make first.
#pragma once

#include "framework/protocol/execution_ports.h"

namespace loom {

// Execution mode "Run".
constexpr unsigned int kExecModeRun = 1;

// True when "getExecMode" is bound and reports "Run"; without a mode to ask
// the simulation counts as stopped.
inline bool simulationIsRunning(QEDIExecutionControlProtocolLoomComposer& port) {
    auto& getExecMode = port.connector.getExecMode;
    return !getExecMode.isUnbound() && getExecMode() == kExecModeRun;
}

}  // namespace loom
