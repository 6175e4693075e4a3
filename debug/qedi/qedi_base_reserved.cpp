// The reserved operations: they keep their places in the operation order and
// give fixed answers whatever their arguments.
#include "debug/qedi/qedi_base.h"

namespace loom {

// No parameter is read, so null pointers get the same answer as valid ones and nothing is written
// through them: a caller's buffers and counts keep whatever they held before the call.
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

// This operation returns an address and has no return code to refuse with, so the refusal is
// carried by memorySpaceId, set to all ones whatever address is passed in.
quorix::QEDIAddress_t QEDIBase::QEDIReservedAddressQuery(quorix::QEDIAddress_t) {
    quorix::QEDIAddress_t none;
    none.memorySpaceId = 0xFFFFFFFFu;
    return none;
}

// Touches no state, so a call leaves the last error text as it was.
quorix::QEDIReturn_t QEDIBase::reservedHook() {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

}  // namespace loom
