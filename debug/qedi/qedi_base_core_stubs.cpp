/*
 * Gives a debugger interface its inert operations: those that return a status answer
 * QEDI_RET_NOT_SUPPORTED, the remaining queries return an empty value, and the notifications do
 * nothing. No argument is read or written and no state is kept, so the calls may come in any
 * order. Some are reached from working code, such as the program counter query in the default
 * instruction step and loadApplicationImpl in application loading.
 */
#include "debug/qedi/qedi_base.h"

namespace loom {

// The structure is left as the caller passed it, so its contents mean nothing unless the status is
// checked first.
quorix::QEDIReturn_t QEDIBase::QEDIGetTargetFeatures(quorix::QEDITargetFeatures_t*) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

quorix::QEDIReturn_t QEDIBase::QEDIGetErrorMessage(uint32_t, uint32_t*, char*) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

// The callback object is not kept, so it receives no calls on account of this registration and
// there is nothing to undo later.
quorix::QEDIReturn_t QEDIBase::QEDIXfaceAddCallback(quorix::QEDICallbackObj*, const uint8_t*) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

quorix::QEDIReturn_t QEDIBase::QEDIXfaceRemoveCallback(quorix::QEDICallbackObj*) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

quorix::QEDIReturn_t QEDIBase::QEDIGetTargetInfo(quorix::QEDITargetInfo_t*) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

quorix::QEDIReturn_t QEDIBase::QEDIGetExecModes(uint32_t, uint32_t, uint32_t*, quorix::QEDINameRecord_t*) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

quorix::QEDIReturn_t QEDIBase::QEDIGetResetLevels(uint32_t, uint32_t, uint32_t*, quorix::QEDINameRecord_t*) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

quorix::QEDIReturn_t QEDIBase::QEDIExecQueryMode(uint32_t*) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

quorix::QEDIReturn_t QEDIBase::QEDIExecReservedA(uint32_t, uint32_t, void*, void*) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

quorix::QEDIReturn_t QEDIBase::QEDIExecReservedB(uint32_t, uint32_t) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

quorix::QEDIReturn_t QEDIBase::QEDIExecReservedC(uint32_t, uint32_t, void*, void*) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

quorix::QEDIReturn_t QEDIBase::QEDIExecReservedD(uint32_t, uint32_t, void*, void*) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

quorix::QEDIReturn_t QEDIBase::QEDIExecReservedE(void*) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

quorix::QEDIReturn_t QEDIBase::QEDIGetApplicationsAndCommandLineParams(uint32_t, uint32_t, uint32_t*, char*,
                                                                       uint32_t, char*, uint32_t) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

// The count is not written. The default instruction step does not depend on this method; it asks
// debugForwards().GetInstructionCount instead.
quorix::QEDIReturn_t QEDIBase::QEDIGetInstructionCount(uint64_t&) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

quorix::QEDIReturn_t QEDIBase::QEDIGetCycleCount(uint64_t&, bool) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

// Returns 0, which looks the same as a real program counter of 0. The default instruction step
// uses this value as its breakpoint address when pcRegisterIndex is -1.
uint64_t QEDIBase::QEDIGetProgramCounter() {
    return {};
}

// The flag behind the pointer is not set either, so a caller has to initialise it before the call.
uint64_t QEDIBase::QEDIGetProgramCounterChecked(bool*) {
    return {};
}

quorix::QEDIReturn_t QEDIBase::QEDIMemReservedA(uint32_t, uint32_t, void*, void*) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

quorix::QEDIReturn_t QEDIBase::QEDIMemReservedB(uint32_t, uint32_t, void*, void*) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

quorix::QEDIReturn_t QEDIBase::QEDIReservedA(uint32_t, void*) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

quorix::QEDIReturn_t QEDIBase::QEDIReservedB(void*, void*, uint32_t, void*, void*, void*, void*) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

quorix::QEDIReturn_t QEDIBase::QEDIReservedC(void*, void*, uint32_t, void*, void*, void*, void*) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

// Returns a null pointer, which callers must test before use.
quorix::QEDIDisassembler* QEDIBase::QEDIGetDisassembler() {
    return {};
}

quorix::QEDIAddress_t QEDIBase::QEDIReservedAddressQuery(quorix::QEDIAddress_t) {
    return {};
}

void QEDIBase::callbackModeChangeRun() {}

void QEDIBase::callbackModeChangeStop() {}

void QEDIBase::callbackKillInterface() {}

void QEDIBase::callbackMessage(const std::string&) {}

void QEDIBase::callbackReset(uint32_t) {}

void QEDIBase::callbackModeChange(uint32_t, uint32_t) {}

void QEDIBase::simShutdown() {}

void QEDIBase::qediRefresh(uint32_t) {}

void QEDIBase::callbackBreakpointHit(uint32_t) {}

quorix::QEDIReturn_t QEDIBase::requestStop() {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

// QEDIExecLoadApplication comes here directly when no hand-over is wanted, and passes this status
// on as its own result.
quorix::QEDIReturn_t QEDIBase::loadApplicationImpl(const char*, bool, bool, void*) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

quorix::QEDIReturn_t QEDIBase::reservedHook() {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

void QEDIBase::addSubcomponentInterface(quorix::QEDI*, const std::string&) {}

bool QEDIBase::isProxyingOK() {
    return false;
}

void QEDIBase::refreshCaches() {}

// Discards a finished message, leaving the return code as the only sign of failure. Calls that add
// format arguments, as some breakpoint checks do, cannot bind to this signature.
void QEDIBase::reportError(const std::string&) {}

}  // namespace loom
