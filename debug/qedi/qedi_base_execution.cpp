// Running, stopping, stepping and resetting the simulation, and loading
// applications, on a debugger's request. Each request goes to the
// simulation's execution control; a behaviour it does not implement answers
// QEDI_RET_NOT_SUPPORTED before anything is called or changed.
#include <cstring>

#include "debug/qedi/qedi_base.h"
#include "debug/qedi/qedi_exec_modes.h"
#include "debug/qedi/qedi_exec_runnables.h"

namespace loom {

namespace {

// The first eight bytes of register `registerId` (least significant first),
// read without side effects; 0 when it cannot be read.
uint64_t registerValueForStep(QEDIBase& qedi, uint32_t registerId) {
    quorix::QEDIRegisterValue_t value;
    value.registerId = registerId;
    uint32_t valuesRead = 0;
    if (qedi.QEDIRegisterRead(1, &value, &valuesRead, 0) != quorix::QEDI_RET_OK || valuesRead != 1) return 0;
    uint64_t result = 0;
    std::memcpy(&result, value.bytes, sizeof result);
    return result;
}

}  // namespace

// Goes through the public halt and run operations, so their support and busy checks apply here as
// well.
quorix::QEDIReturn_t QEDIBase::QEDIExecChangeMode(uint32_t mode) {
    switch (mode) {
        case kExecModeStop:
            return QEDIExecHalt();
        case kExecModeRun:
            return QEDIExecRun();
        default:
            return quorix::QEDI_RET_BAD_VALUE;
    }
}

quorix::QEDIReturn_t QEDIBase::QEDIExecRun() {
    auto& run = execControlPort.connector.run;
    // Support is tested before activity, so a simulation without a run behaviour answers
    // NOT_SUPPORTED rather than TARGET_BUSY.
    if (run.isUnbound()) return quorix::QEDI_RET_NOT_SUPPORTED;
    if (simulationIsRunning(execControlPort)) return quorix::QEDI_RET_TARGET_BUSY;
    return run();
}

// Has no running check: the request is passed on even when the simulation is already stopped.
quorix::QEDIReturn_t QEDIBase::QEDIExecHalt() {
    auto& stop = execControlPort.connector.stop;
    return stop.isUnbound() ? quorix::QEDI_RET_NOT_SUPPORTED : stop();
}

// A component's own stepping receives all arguments unchecked. Otherwise cycle steps pass any
// count on, so 5 cycles reach stepCycle as 5, while instruction steps are limited to one: a count
// of 5 is refused, and 0 steps like 1.
quorix::QEDIReturn_t QEDIBase::QEDIExecSingleStep(uint32_t count, bool cycles, bool secondFlag) {
    auto& userStep = userForwards().QEDIExecSingleStep;
    if (!userStep.isUnbound()) return userStep(count, cycles, secondFlag);
    if (secondFlag) return quorix::QEDI_RET_BAD_VALUE;
    if (simulationIsRunning(execControlPort)) return quorix::QEDI_RET_TARGET_BUSY;
    if (cycles) {
        auto& stepCycle = execControlPort.connector.stepCycle;
        return stepCycle.isUnbound() ? quorix::QEDI_RET_NOT_SUPPORTED : stepCycle(count);
    }
    if (count > 1) return quorix::QEDI_RET_BAD_VALUE;
    // A value of -1 means no step is pending; only one may be at a time, since there is a single
    // mark to remember it by.
    if (stepBreakpointId != -1) return quorix::QEDI_RET_TARGET_BUSY;
    return defaultInstructionStep();
}

// A step that "run" started ends when the simulation next reports a stop
// (see endPendingStep); the component stops it after one instruction.
quorix::QEDIReturn_t QEDIBase::defaultInstructionStep() {
    auto& run = execControlPort.connector.run;
    if (run.isUnbound()) return quorix::QEDI_RET_NOT_SUPPORTED;
    // Two ways to end the step: with an instruction counter, the starting count is noted and no
    // breakpoint is stored; without one, a temporary breakpoint at the current program counter is
    // used.
    auto& instructionCount = debugForwards().GetInstructionCount;
    if (!instructionCount.isUnbound()) {
        // Read before run, because the count could already have moved once the simulation is
        // going.
        const quorix::QEDIReturn_t counted = instructionCount(stepStartInstructionCount);
        if (counted != quorix::QEDI_RET_OK) return counted;
        if (run() == quorix::QEDI_RET_OK) {
            // Marks a pending step that has no stored breakpoint. Real ids are never 0, so
            // removeStepBreakpoint will erase nothing for it.
            stepBreakpointId = 0;
            return quorix::QEDI_RET_OK;
        }
    }

    quorix::QEDIBptRequest_t request;
    request.address.memorySpaceId = 0;
    request.address.address = pcRegisterIndex == -1
                                  ? QEDIGetProgramCounter()
                                  : registerValueForStep(*this, static_cast<uint32_t>(pcRegisterIndex));
    request.enabled = 1;
    request.useFormalCondition = 1;
    request.conditionOperator = 0;
    request.type = quorix::QEDI_BPT_INST_STEP;
    request.temporary = 1;
    // The request is stored directly, without checkBreakpointRequest. With no trigger bits it
    // counts towards breakpointTypeMask.
    request.triggerType = 0;

    Breakpoint breakpoint;
    breakpoint.id = allocateBreakpointId();
    breakpoint.request = request;
    programBreakpoints.push_back(breakpoint);
    stepBreakpointId = static_cast<int32_t>(breakpoint.id);
    // The breakpoint and the masks must be in place before run, or the simulation could start
    // without them.
    updateBreakpointMasks();

    const quorix::QEDIReturn_t ran = run();
    // Takes the breakpoint and the pending mark back, so a failed start does not block the next
    // step.
    if (ran != quorix::QEDI_RET_OK) removeStepBreakpoint();
    return ran;
}

// Does nothing without a pending step, so it can be called on every stop or reset.
void QEDIBase::endPendingStep() {
    if (stepBreakpointId != -1) removeStepBreakpoint();
}

quorix::QEDIReturn_t QEDIBase::QEDIExecResetTarget(uint32_t resetLevel) {
    // Levels count from 0: with a resetLevelCount of 2, levels 0 and 1 are accepted, and with 0
    // none is.
    if (resetLevel >= targetFeatures.resetLevelCount) return quorix::QEDI_RET_BAD_VALUE;
    auto& reset = execControlPort.connector.reset;
    if (reset.isUnbound()) return quorix::QEDI_RET_NOT_SUPPORTED;
    const quorix::QEDIReturn_t result = reset(resetLevel);
    if (result != quorix::QEDI_RET_OK) return result;
    // Only a successful reset gets here; a refused one leaves the pending step and the stored
    // values alone. The readings are then taken from the target as it is after the reset.
    endPendingStep();
    refreshBreakpointValues();
    return quorix::QEDI_RET_OK;
}

quorix::QEDIReturn_t QEDIBase::QEDIExecLoadApplication(const char* fileName, bool loadData, bool verbose,
                                                       void* parameters) {
    if (!handOverWanted()) return loadApplicationImpl(fileName, loadData, verbose, parameters);
    // This object lives on the stack of this call, so handOver must be finished with it by the
    // time it returns.
    QEDIExecLoadApplicationRunnable load(*this, fileName, loadData, verbose, parameters);
    return handOver(load, load.result());
}

}  // namespace loom
