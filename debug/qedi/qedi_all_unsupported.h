// A component debug interface that supports nothing: every operation answers
// QEDI_RET_NOT_SUPPORTED without looking at its arguments, and the address
// queries answer a record of zeros.
#pragma once

#include "debug/core/qedi.h"

namespace quorix {

// Holds no state of its own, so the answers don't depend on the order of calls. Methods with a
// status return never write through their pointers or references: the caller's output still holds
// what it had before, and only the return code tells that nothing was delivered. A derived class
// can override single operations and keep these answers for the others.
class QEDIAllUnsupported : public QEDI {
public:
    // The lookup fails for any name, and the uint32_t output is not written, so the null return is
    // the only sign of failure.
    CAInterface* findInterface(const char*, uint32_t, uint32_t*) override { return nullptr; }
    QEDIReturn_t QEDIGetTargetFeatures(QEDITargetFeatures_t*) override { return QEDI_RET_NOT_SUPPORTED; }
    QEDIReturn_t QEDIGetErrorMessage(uint32_t, uint32_t*, char*) override { return QEDI_RET_NOT_SUPPORTED; }
    // The callback object is not kept here, so this class needs no QEDIXfaceRemoveCallback before
    // the object is destroyed.
    QEDIReturn_t QEDIXfaceAddCallback(QEDICallbackObj*, const uint8_t*) override {
        return QEDI_RET_NOT_SUPPORTED;
    }
    QEDIReturn_t QEDIXfaceRemoveCallback(QEDICallbackObj*) override { return QEDI_RET_NOT_SUPPORTED; }
    QEDIReturn_t QEDIXfaceBypass(uint32_t, const char*, uint32_t, char*) override {
        return QEDI_RET_NOT_SUPPORTED;
    }
    QEDIReturn_t QEDIGetTargetInfo(QEDITargetInfo_t*) override { return QEDI_RET_NOT_SUPPORTED; }
    // The uint32_t output is not set to zero here, nor in the other list queries below, so a loop
    // over the results must be guarded by the return code, not by that number.
    QEDIReturn_t QEDIGetParameters(uint32_t, uint32_t, uint32_t*, QEDIParameterInfo_t*) override {
        return QEDI_RET_NOT_SUPPORTED;
    }
    QEDIReturn_t QEDIGetParameterInfo(const char*, QEDIParameterInfo_t*) override {
        return QEDI_RET_NOT_SUPPORTED;
    }
    QEDIReturn_t QEDIGetParameterValues(uint32_t, uint32_t*, QEDIParameterValue_t*) override {
        return QEDI_RET_NOT_SUPPORTED;
    }
    QEDIReturn_t QEDISetParameters(uint32_t, QEDIParameterValue_t*, QEDIFactoryErrorMessage_t*) override {
        return QEDI_RET_NOT_SUPPORTED;
    }
    QEDIReturn_t QEDIGetExecModes(uint32_t, uint32_t, uint32_t*, QEDINameRecord_t*) override {
        return QEDI_RET_NOT_SUPPORTED;
    }
    QEDIReturn_t QEDIGetResetLevels(uint32_t, uint32_t, uint32_t*, QEDINameRecord_t*) override {
        return QEDI_RET_NOT_SUPPORTED;
    }
    QEDIReturn_t QEDIExecChangeMode(uint32_t) override { return QEDI_RET_NOT_SUPPORTED; }
    QEDIReturn_t QEDIExecQueryMode(uint32_t*) override { return QEDI_RET_NOT_SUPPORTED; }
    QEDIReturn_t QEDIExecSingleStep(uint32_t, bool, bool) override { return QEDI_RET_NOT_SUPPORTED; }
    QEDIReturn_t QEDIExecResetTarget(uint32_t) override { return QEDI_RET_NOT_SUPPORTED; }
    // Returns at once without starting anything; waiting for a later stop after this answer would
    // rest on an event that this class doesn't produce.
    QEDIReturn_t QEDIExecRun() override { return QEDI_RET_NOT_SUPPORTED; }
    QEDIReturn_t QEDIExecHalt() override { return QEDI_RET_NOT_SUPPORTED; }
    QEDIReturn_t QEDIExecReservedA(uint32_t, uint32_t, void*, void*) override {
        return QEDI_RET_NOT_SUPPORTED;
    }
    QEDIReturn_t QEDIExecReservedB(uint32_t, uint32_t) override { return QEDI_RET_NOT_SUPPORTED; }
    QEDIReturn_t QEDIExecReservedC(uint32_t, uint32_t, void*, void*) override {
        return QEDI_RET_NOT_SUPPORTED;
    }
    QEDIReturn_t QEDIExecReservedD(uint32_t, uint32_t, void*, void*) override {
        return QEDI_RET_NOT_SUPPORTED;
    }
    QEDIReturn_t QEDIExecLoadApplication(const char*, bool, bool, void*) override {
        return QEDI_RET_NOT_SUPPORTED;
    }
    QEDIReturn_t QEDIExecReservedE(void*) override { return QEDI_RET_NOT_SUPPORTED; }
    QEDIReturn_t QEDIGetApplicationsAndCommandLineParams(uint32_t, uint32_t, uint32_t*, char*, uint32_t,
                                                         char*, uint32_t) override {
        return QEDI_RET_NOT_SUPPORTED;
    }
    // The count is a reference the caller may have left uninitialised; it isn't zeroed here,
    // unlike the program counter queries, which return 0.
    QEDIReturn_t QEDIGetInstructionCount(uint64_t&) override { return QEDI_RET_NOT_SUPPORTED; }
    QEDIReturn_t QEDIGetCycleCount(uint64_t&, bool) override { return QEDI_RET_NOT_SUPPORTED; }
    QEDIReturn_t QEDIGetRegisterGroups(uint32_t, uint32_t, uint32_t*, QEDIRegisterGroup_t*) override {
        return QEDI_RET_NOT_SUPPORTED;
    }
    QEDIReturn_t QEDIGetRegisterMap(uint32_t, uint32_t, uint32_t, uint32_t*, QEDIRegisterInfo_t*) override {
        return QEDI_RET_NOT_SUPPORTED;
    }
    QEDIReturn_t QEDIGetSubRegisters(uint32_t, uint32_t, uint32_t, uint32_t*, uint32_t*) override {
        return QEDI_RET_NOT_SUPPORTED;
    }
    QEDIReturn_t QEDIRegisterWrite(uint32_t, const QEDIRegisterValue_t*, uint32_t*, uint32_t) override {
        return QEDI_RET_NOT_SUPPORTED;
    }
    QEDIReturn_t QEDIRegisterRead(uint32_t, QEDIRegisterValue_t*, uint32_t*, uint32_t) override {
        return QEDI_RET_NOT_SUPPORTED;
    }
    // There is no status to return, so 0 stands in, and it can't be told from a real program
    // counter of 0.
    uint64_t QEDIGetProgramCounter() override { return {}; }
    // The bool is left unwritten, so a caller that reads it must set it beforehand.
    uint64_t QEDIGetProgramCounterChecked(bool*) override { return {}; }
    QEDIReturn_t QEDIMemReservedA(uint32_t, uint32_t, void*, void*) override {
        return QEDI_RET_NOT_SUPPORTED;
    }
    QEDIReturn_t QEDIGetMemorySpaces(uint32_t, uint32_t, uint32_t*, QEDIMemorySpaceInfo_t*) override {
        return QEDI_RET_NOT_SUPPORTED;
    }
    QEDIReturn_t QEDIGetMemoryBlocks(uint32_t, uint32_t, uint32_t, uint32_t*,
                                     QEDIMemoryBlockInfo_t*) override {
        return QEDI_RET_NOT_SUPPORTED;
    }
    QEDIReturn_t QEDIMemWrite(const QEDIAddress_t*, uint32_t, uint32_t, const void*, uint32_t*,
                              uint32_t) override {
        return QEDI_RET_NOT_SUPPORTED;
    }
    // The buffer and the uint32_t output stay as they were; stale bytes from an earlier read can
    // look like fresh data if the return code is ignored.
    QEDIReturn_t QEDIMemRead(const QEDIAddress_t*, uint32_t, uint32_t, void*, uint32_t*, uint32_t) override {
        return QEDI_RET_NOT_SUPPORTED;
    }
    QEDIReturn_t QEDIMemReservedB(uint32_t, uint32_t, void*, void*) override {
        return QEDI_RET_NOT_SUPPORTED;
    }
    QEDIReturn_t QEDIBptGetList(uint32_t, uint32_t, uint32_t*, QEDIBptDescription_t*) override {
        return QEDI_RET_NOT_SUPPORTED;
    }
    QEDIReturn_t QEDIBptRead(uint32_t, QEDIBptRequest_t*) override { return QEDI_RET_NOT_SUPPORTED; }
    // Nothing goes out through the uint32_t pointer, so a value found there after the call isn't
    // one this class handed out.
    QEDIReturn_t QEDIBptSet(QEDIBptRequest_t*, uint32_t*) override { return QEDI_RET_NOT_SUPPORTED; }
    QEDIReturn_t QEDIBptClear(uint32_t) override { return QEDI_RET_NOT_SUPPORTED; }
    QEDIReturn_t QEDIBptConfigure(uint32_t, QEDIBptConfigure_t) override { return QEDI_RET_NOT_SUPPORTED; }
    QEDIReturn_t QEDIReservedA(uint32_t, void*) override { return QEDI_RET_NOT_SUPPORTED; }
    QEDIReturn_t QEDIReservedB(void*, void*, uint32_t, void*, void*, void*, void*) override {
        return QEDI_RET_NOT_SUPPORTED;
    }
    QEDIReturn_t QEDIReservedC(void*, void*, uint32_t, void*, void*, void*, void*) override {
        return QEDI_RET_NOT_SUPPORTED;
    }
    // The empty initializer makes this pointer null; test it before use.
    QEDIDisassembler* QEDIGetDisassembler() override { return {}; }
    // The address passed in isn't handed back: whatever it holds, the result is the zero record,
    // with no status to mark it as a failure.
    QEDIAddress_t QEDIMemMapAddress(const QEDIAddress_t*) override { return {}; }
    QEDIAddress_t QEDIReservedAddressQuery(QEDIAddress_t) override { return {}; }
};

}  // namespace quorix
