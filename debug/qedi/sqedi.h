// The restricted second debug interface of a component, "quorix.SQEDI2":
// target information, errors, parameters, registers, memory, breakpoints, the
// instruction count and a stop request reach the owning debug interface
// (through its virtual operations, so an adapter's overrides apply);
// everything else is refused. Memory goes straight to the owner's
// implementation, never handed over to the simulation thread.
#pragma once

#include "debug/qedi/qedi_all_unsupported.h"

namespace loom {

// A forward declaration is enough because this header only stores and accepts a pointer to the
// owner. Code that calls through that pointer needs the full definition of QEDIBase.
class QEDIBase;

// Every operation declared here replaces the inherited one from QEDIAllUnsupported, so letting
// another operation through takes a further override in this class. Keep `override` on each: a
// signature that drifts from the base then fails to compile instead of leaving the inherited
// refusal in force. The object has no state of its own beyond the owner pointer.
class SQEDI : public quorix::QEDIAllUnsupported {
public:
    // Only stores the pointer: it is not checked and ownership stays with the caller, so the owner
    // has to live at least as long as calls can arrive here. `explicit` keeps a QEDIBase pointer
    // from turning silently into an SQEDI.
    explicit SQEDI(QEDIBase* owner) : owner_(owner) {}

    quorix::CAInterface* findInterface(const char* name, uint32_t minRevision, uint32_t* revision) override;
    quorix::QEDIReturn_t QEDIGetTargetFeatures(quorix::QEDITargetFeatures_t* features) override;
    quorix::QEDIReturn_t QEDIGetErrorMessage(uint32_t bufferSize, uint32_t* outLength, char* buffer) override;
    quorix::QEDIReturn_t QEDIGetTargetInfo(quorix::QEDITargetInfo_t* info) override;
    // The request size and the number delivered travel separately, `count` in and `*outCount` out,
    // so a caller should rely on the second when it walks `infos`. The other listing operations
    // follow the same pattern.
    quorix::QEDIReturn_t QEDIGetParameters(uint32_t start, uint32_t count, uint32_t* outCount,
                                           quorix::QEDIParameterInfo_t* infos) override;
    quorix::QEDIReturn_t QEDIGetParameterInfo(const char* name, quorix::QEDIParameterInfo_t* info) override;
    quorix::QEDIReturn_t QEDIGetParameterValues(uint32_t count, uint32_t* outCount,
                                                quorix::QEDIParameterValue_t* values) override;
    quorix::QEDIReturn_t QEDISetParameters(uint32_t count, quorix::QEDIParameterValue_t* values,
                                           quorix::QEDIFactoryErrorMessage_t* error) override;
    // The owner's stop request: QEDI_RET_NOT_SUPPORTED when nothing can stop.
    quorix::QEDIReturn_t QEDIExecHalt() override;
    // The count comes back through a reference, unlike the pointer outputs of the neighbouring
    // operations, so there is no null case to handle.
    quorix::QEDIReturn_t QEDIGetInstructionCount(uint64_t& count) override;
    quorix::QEDIReturn_t QEDIGetRegisterGroups(uint32_t start, uint32_t count, uint32_t* outCount,
                                               quorix::QEDIRegisterGroup_t* groups) override;
    quorix::QEDIReturn_t QEDIGetRegisterMap(uint32_t groupId, uint32_t start, uint32_t count,
                                            uint32_t* outCount, quorix::QEDIRegisterInfo_t* infos) override;
    quorix::QEDIReturn_t QEDIGetSubRegisters(uint32_t registerId, uint32_t start, uint32_t count,
                                             uint32_t* outCount, uint32_t* ids) override;
    quorix::QEDIReturn_t QEDIRegisterWrite(uint32_t count, const quorix::QEDIRegisterValue_t* values,
                                           uint32_t* outCount, uint32_t doSideEffects) override;
    quorix::QEDIReturn_t QEDIRegisterRead(uint32_t count, quorix::QEDIRegisterValue_t* values,
                                          uint32_t* outCount, uint32_t doSideEffects) override;
    // The value itself is the return value, which leaves no room for a status. The checked variant
    // below adds `valid` for that.
    uint64_t QEDIGetProgramCounter() override;
    uint64_t QEDIGetProgramCounterChecked(bool* valid) override;
    quorix::QEDIReturn_t QEDIGetMemorySpaces(uint32_t start, uint32_t count, uint32_t* outCount,
                                             quorix::QEDIMemorySpaceInfo_t* spaces) override;
    quorix::QEDIReturn_t QEDIGetMemoryBlocks(uint32_t spaceId, uint32_t start, uint32_t count,
                                             uint32_t* outCount,
                                             quorix::QEDIMemoryBlockInfo_t* blocks) override;
    // Progress is reported in units rather than bytes, through `unitsDone`, apart from the
    // returned status.
    quorix::QEDIReturn_t QEDIMemWrite(const quorix::QEDIAddress_t* address, uint32_t unitCount,
                                      uint32_t unitSize, const void* data, uint32_t* unitsDone,
                                      uint32_t doSideEffects) override;
    quorix::QEDIReturn_t QEDIMemRead(const quorix::QEDIAddress_t* address, uint32_t unitCount,
                                     uint32_t unitSize, void* data, uint32_t* unitsDone,
                                     uint32_t doSideEffects) override;
    quorix::QEDIReturn_t QEDIBptGetList(uint32_t start, uint32_t count, uint32_t* outCount,
                                        quorix::QEDIBptDescription_t* breakpoints) override;
    quorix::QEDIReturn_t QEDIBptRead(uint32_t breakpointId, quorix::QEDIBptRequest_t* request) override;
    // The identifier written to `breakpointId` is the key that QEDIBptRead, QEDIBptClear and
    // QEDIBptConfigure take.
    quorix::QEDIReturn_t QEDIBptSet(quorix::QEDIBptRequest_t* request, uint32_t* breakpointId) override;
    quorix::QEDIReturn_t QEDIBptClear(uint32_t breakpointId) override;
    quorix::QEDIReturn_t QEDIBptConfigure(uint32_t breakpointId,
                                          quorix::QEDIBptConfigure_t configuration) override;
    // The owner's "quorix.SQEDIDisassembler2", or null.
    quorix::QEDIDisassembler* QEDIGetDisassembler() override;

private:
    // Set once by the constructor and not owned. A copy of this object would refer to the same
    // owner.
    QEDIBase* owner_;
};

}  // namespace loom
