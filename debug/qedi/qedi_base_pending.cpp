// Bypass commands, execution control, memory and breakpoints answer "not supported" for now.
#include "debug/qedi/qedi_base.h"

namespace loom {

// Gives these QEDIBase entry points a body that refuses the request: each method except
// QEDIMemMapAddress returns QEDI_RET_NOT_SUPPORTED whatever it is passed. The parameters are
// unnamed because none is read, and nothing is written through the pointers, so output counts and
// buffers keep what the caller had in them. A caller therefore has to check the return code before
// it uses an output. No method here calls another or touches the object's state, so the order of
// calls does not matter.
quorix::QEDIReturn_t QEDIBase::QEDIXfaceBypass(uint32_t, const char*, uint32_t, char*) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

quorix::QEDIReturn_t QEDIBase::QEDIExecChangeMode(uint32_t) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

quorix::QEDIReturn_t QEDIBase::QEDIExecSingleStep(uint32_t, bool, bool) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

quorix::QEDIReturn_t QEDIBase::QEDIExecResetTarget(uint32_t) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

quorix::QEDIReturn_t QEDIBase::QEDIExecRun() {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

quorix::QEDIReturn_t QEDIBase::QEDIExecHalt() {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

quorix::QEDIReturn_t QEDIBase::QEDIExecLoadApplication(const char*, bool, bool, void*) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

quorix::QEDIReturn_t QEDIBase::QEDIGetMemorySpaces(uint32_t, uint32_t, uint32_t*,
                                                   quorix::QEDIMemorySpaceInfo_t*) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

quorix::QEDIReturn_t QEDIBase::QEDIGetMemoryBlocks(uint32_t, uint32_t, uint32_t, uint32_t*,
                                                   quorix::QEDIMemoryBlockInfo_t*) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

quorix::QEDIReturn_t QEDIBase::QEDIMemWrite(const quorix::QEDIAddress_t*, uint32_t, uint32_t, const void*,
                                            uint32_t*, uint32_t) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

quorix::QEDIReturn_t QEDIBase::QEDIMemRead(const quorix::QEDIAddress_t*, uint32_t, uint32_t, void*, uint32_t*,
                                           uint32_t) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

quorix::QEDIReturn_t QEDIBase::QEDIBptGetList(uint32_t, uint32_t, uint32_t*, quorix::QEDIBptDescription_t*) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

quorix::QEDIReturn_t QEDIBase::QEDIBptRead(uint32_t, quorix::QEDIBptRequest_t*) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

quorix::QEDIReturn_t QEDIBase::QEDIBptSet(quorix::QEDIBptRequest_t*, uint32_t*) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

quorix::QEDIReturn_t QEDIBase::QEDIBptClear(uint32_t) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

quorix::QEDIReturn_t QEDIBase::QEDIBptConfigure(uint32_t, quorix::QEDIBptConfigure_t) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

// The return type is an address and not a status, so this method has no way to say that it is
// unsupported: the caller gets an address made from empty braces, whatever was passed in.
quorix::QEDIAddress_t QEDIBase::QEDIMemMapAddress(const quorix::QEDIAddress_t*) {
    return {};
}

// QEDIXfaceBypass takes the same parameter types but does not call this method; a body given to
// this one alone would not change what that call returns.
quorix::QEDIReturn_t QEDIBase::handleBypassCommand(uint32_t, const char*, uint32_t, char*) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

quorix::QEDIReturn_t QEDIBase::memWriteImpl(const quorix::QEDIAddress_t*, uint32_t, uint32_t, const void*,
                                            uint32_t*, uint32_t) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

quorix::QEDIReturn_t QEDIBase::memReadImpl(const quorix::QEDIAddress_t*, uint32_t, uint32_t, void*, uint32_t*,
                                           uint32_t) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

}  // namespace loom
