// What the simulation and the component announce to a debug interface, and
// the registration of the debugger callbacks that hear it.
#include "debug/qedi/qedi_base.h"
#include "debug/qedi/qedi_exec_modes.h"

namespace loom {

quorix::QEDIReturn_t QEDIBase::QEDIXfaceAddCallback(quorix::QEDICallbackObj* callback,
                                                    const uint8_t* enableFlags) {
    return callbacks.addCallback(callback, enableFlags);
}

// The interface answers a null callback as a bad value; the fan-out object's
// own removeCallback calls it an invalid argument.
quorix::QEDIReturn_t QEDIBase::QEDIXfaceRemoveCallback(quorix::QEDICallbackObj* callback) {
    if (callback == nullptr) return quorix::QEDI_RET_BAD_VALUE;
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
    callbacks.modeChange(kExecModeRun, 0);
}

void QEDIBase::callbackModeChangeStop() {
    endPendingStep();
    callbacks.modeChange(kExecModeStop, 0);
}

void QEDIBase::callbackKillInterface() {
    callbacks.killInterface();
}

void QEDIBase::callbackMessage(const std::string& text) {
    callbacks.message(text.c_str());
}

void QEDIBase::callbackReset(uint32_t) {
    callbacks.modeChange(kExecModeResetDone, 0);
}

void QEDIBase::callbackModeChange(uint32_t mode, uint32_t breakpointId) {
    if (mode != kExecModeRun) endPendingStep();
    callbacks.modeChange(mode, breakpointId);
}

void QEDIBase::simShutdown() {
    auto& shutdown = simulationControlPort().connector.simShutdown;
    if (!shutdown.isUnbound()) shutdown();
}

// A refresh raised while one is being delivered is dropped; debuggers hear
// refreshes only while the simulation is stopped.
void QEDIBase::qediRefresh(uint32_t reason) {
    if (refreshDepth > 0) return;
    ++refreshDepth;
    uint32_t mode = 0;
    if (QEDIExecQueryMode(&mode) == quorix::QEDI_RET_OK && mode == kExecModeStop) callbacks.refresh(reason);
    --refreshDepth;
}

// The default step's own breakpoint ends the step silently; any other ends
// it too, and is reported.
void QEDIBase::callbackBreakpointHit(uint32_t breakpointId) {
    const bool stepDone = stepBreakpointId != -1 && breakpointId == static_cast<uint32_t>(stepBreakpointId);
    endPendingStep();
    if (stepDone) return;
    callbacks.modeChange(kExecModeBreakpoint, breakpointId);
}

}  // namespace loom
