// What the simulation and the component announce to a debug interface, and
// the registration of the debugger callbacks that hear it.
#include "debug/qedi/qedi_base.h"
#include "debug/qedi/qedi_running_test.h"

namespace loom {

namespace {

// Execution modes reported to the debuggers.
enum ExecMode : uint32_t { kModeStop = 0, kModeRun = kExecModeRun, kModeBreakpoint = 2, kModeResetDone = 5 };

}  // namespace

quorix::QEDIReturn_t QEDIBase::QEDIXfaceAddCallback(quorix::QEDICallbackObj* callback,
                                                    const uint8_t* enableFlags) {
    return callbacks.addCallback(callback, enableFlags);
}

quorix::QEDIReturn_t QEDIBase::QEDIXfaceRemoveCallback(quorix::QEDICallbackObj* callback) {
    return callbacks.removeCallback(callback);
}

quorix::QEDIReturn_t QEDIBase::QEDIExecQueryMode(uint32_t* mode) {
    if (mode == nullptr) return quorix::QEDI_RET_INVALID_ARGUMENT;
    auto& getExecMode = execControlPort.connector.getExecMode;
    if (getExecMode.isUnbound()) return quorix::QEDI_RET_NOT_SUPPORTED;
    *mode = getExecMode();
    return quorix::QEDI_RET_OK;
}

void QEDIBase::callbackModeChangeRun() {
    callbacks.modeChange(kModeRun, 0);
}

void QEDIBase::callbackModeChangeStop() {
    callbacks.modeChange(kModeStop, 0);
}

void QEDIBase::callbackKillInterface() {
    callbacks.killInterface();
}

void QEDIBase::callbackMessage(const std::string& text) {
    callbacks.message(text.c_str());
}

void QEDIBase::callbackReset(uint32_t) {
    callbacks.modeChange(kModeResetDone, 0);
}

void QEDIBase::callbackModeChange(uint32_t mode, uint32_t breakpointId) {
    callbacks.modeChange(mode, breakpointId);
}

void QEDIBase::simShutdown() {
    auto& shutdown = simControlPort.connector.simShutdown;
    if (!shutdown.isUnbound()) shutdown();
}

// A refresh raised while one is being delivered is dropped; debuggers hear
// refreshes only while the simulation is stopped.
void QEDIBase::qediRefresh(uint32_t reason) {
    if (refreshDepth > 0) return;
    ++refreshDepth;
    uint32_t mode = 0;
    if (QEDIExecQueryMode(&mode) == quorix::QEDI_RET_OK && mode == kModeStop) callbacks.refresh(reason);
    --refreshDepth;
}

// The default step's own breakpoint ends the step silently.
void QEDIBase::callbackBreakpointHit(uint32_t breakpointId) {
    if (stepBreakpointId != -1 && breakpointId == static_cast<uint32_t>(stepBreakpointId)) return;
    callbacks.modeChange(kModeBreakpoint, breakpointId);
}

}  // namespace loom
