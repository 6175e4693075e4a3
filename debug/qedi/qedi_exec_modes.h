// Execution modes as debuggers see them, and the test that debug operations
// needing a stopped simulation make first.
#pragma once

#include <cstdint>

#include "framework/protocol/execution_ports.h"

namespace loom {

// Mode numbers, in the order of their names (kExecModeNames).
enum QEDIExecMode : uint32_t {
    kExecModeStop = 0,
    kExecModeRun = 1,
    kExecModeBreakpoint = 2,
    kExecModeError = 3,
    kExecModeHighLevelStep = 4,
    kExecModeResetDone = 5,
};

inline constexpr const char* kExecModeNames[] = {"Stop", "Run", "Bpt", "Error", "HighLevelStep", "ResetDone"};
// The reset levels every debug interface offers, numbered from 0.
inline constexpr const char* kResetLevelNames[] = {"Hard reset"};

// True when "getExecMode" is bound and reports "Run"; without a mode to ask
// the simulation counts as stopped.
inline bool simulationIsRunning(QEDIExecutionControlProtocolLoomComposer& port) {
    auto& getExecMode = port.connector.getExecMode;
    return !getExecMode.isUnbound() && getExecMode() == kExecModeRun;
}

}  // namespace loom
