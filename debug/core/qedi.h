// The component debug interface, found as "quorix.QEDI2" in a component's
// interface registry. Operations keep this order; every one reports through
// a QEDIReturn_t and never throws to its caller.
#pragma once

#include <cstdint>

#include "debug/core/qedi_records.h"
#include "runtime/ca_interface.h"

namespace quorix {

// A forward declaration is enough because callbacks are only passed by pointer here; code that
// calls one needs qedi_callback.h.
class QEDICallbackObj;

// A disassembler that a debug interface offers by name; what it does is the
// debugger's business.
class QEDIDisassembler : public CAInterface {};

// Number of enable flags registered with a debugger callback.
constexpr unsigned kCallbackEnableFlagCount = 16;

// Every operation declared here is pure virtual, so a concrete implementation must define each
// one, the reserved ones included. Separately built callers reach a member by its position in the
// virtual table, so inserting, removing or reordering members would send their calls to a
// different function.
class QEDI : public CAInterface {
public:
    ~QEDI() override = default;
    // findInterface comes from CAInterface and keeps its place here.

    virtual QEDIReturn_t QEDIGetTargetFeatures(QEDITargetFeatures_t* features) = 0;
    virtual QEDIReturn_t QEDIGetErrorMessage(uint32_t bufferSize, uint32_t* outLength, char* buffer) = 0;
    // `enableFlags` points to kCallbackEnableFlagCount bytes, non-zero meaning enabled.
    virtual QEDIReturn_t QEDIXfaceAddCallback(QEDICallbackObj* callback, const uint8_t* enableFlags) = 0;
    // The pointer is the only argument, so the registration can be identified only by the same
    // callback object that was passed to QEDIXfaceAddCallback.
    virtual QEDIReturn_t QEDIXfaceRemoveCallback(QEDICallbackObj* callback) = 0;
    virtual QEDIReturn_t QEDIXfaceBypass(uint32_t commandSize, const char* command, uint32_t responseSize,
                                         char* response) = 0;
    virtual QEDIReturn_t QEDIGetTargetInfo(QEDITargetInfo_t* info) = 0;

    // Start and count describe a window into the list, infos is an array supplied by the caller,
    // and outCount hands back a number. The same shape recurs below, for instance in
    // QEDIGetExecModes and QEDIBptGetList. Size the array with care: one record is 3112 bytes, so
    // a window of 100 needs 311,200 bytes.
    virtual QEDIReturn_t QEDIGetParameters(uint32_t start, uint32_t count, uint32_t* outCount,
                                           QEDIParameterInfo_t* infos) = 0;
    virtual QEDIReturn_t QEDIGetParameterInfo(const char* name, QEDIParameterInfo_t* info) = 0;
    // There is no start index here: the parameterId inside each record is what names the wanted
    // value, so the array carries input as well as output.
    virtual QEDIReturn_t QEDIGetParameterValues(uint32_t count, uint32_t* outCount,
                                                QEDIParameterValue_t* values) = 0;
    // The error record is 16,396 bytes, which matters to callers that keep it on a small stack.
    virtual QEDIReturn_t QEDISetParameters(uint32_t count, QEDIParameterValue_t* values,
                                           QEDIFactoryErrorMessage_t* error) = 0;

    virtual QEDIReturn_t QEDIGetExecModes(uint32_t start, uint32_t count, uint32_t* outCount,
                                          QEDINameRecord_t* modes) = 0;
    virtual QEDIReturn_t QEDIGetResetLevels(uint32_t start, uint32_t count, uint32_t* outCount,
                                            QEDINameRecord_t* levels) = 0;
    virtual QEDIReturn_t QEDIExecChangeMode(uint32_t mode) = 0;
    virtual QEDIReturn_t QEDIExecQueryMode(uint32_t* mode) = 0;
    // An integer converts silently to bool and back, so arguments given in the wrong order still
    // compile.
    virtual QEDIReturn_t QEDIExecSingleStep(uint32_t count, bool cycles, bool secondFlag) = 0;
    virtual QEDIReturn_t QEDIExecResetTarget(uint32_t resetLevel) = 0;
    virtual QEDIReturn_t QEDIExecRun() = 0;
    virtual QEDIReturn_t QEDIExecHalt() = 0;
    // The reserved operations keep their places so that the members after them stay at the same
    // virtual table positions.
    virtual QEDIReturn_t QEDIExecReservedA(uint32_t, uint32_t, void*, void*) = 0;
    virtual QEDIReturn_t QEDIExecReservedB(uint32_t, uint32_t) = 0;
    virtual QEDIReturn_t QEDIExecReservedC(uint32_t, uint32_t, void*, void*) = 0;
    virtual QEDIReturn_t QEDIExecReservedD(uint32_t, uint32_t, void*, void*) = 0;
    virtual QEDIReturn_t QEDIExecLoadApplication(const char* fileName, bool loadData, bool verbose,
                                                 void* parameters) = 0;
    virtual QEDIReturn_t QEDIExecReservedE(void*) = 0;
    // Takes an end where the other list operations take a count. Names and parameters go to two
    // separate character buffers, each with its own size, instead of an array of records.
    virtual QEDIReturn_t QEDIGetApplicationsAndCommandLineParams(uint32_t start, uint32_t end,
                                                                 uint32_t* outCount, char* nameBuffer,
                                                                 uint32_t nameSize, char* paramBuffer,
                                                                 uint32_t paramSize) = 0;
    // The count comes back through a reference, so unlike the pointer outputs elsewhere it cannot
    // be left out by passing null.
    virtual QEDIReturn_t QEDIGetInstructionCount(uint64_t& count) = 0;
    virtual QEDIReturn_t QEDIGetCycleCount(uint64_t& count, bool systemCycles) = 0;

    virtual QEDIReturn_t QEDIGetRegisterGroups(uint32_t start, uint32_t count, uint32_t* outCount,
                                               QEDIRegisterGroup_t* groups) = 0;
    // The window applies within one group, so start counts from that group's first register. Each
    // description takes 3136 bytes.
    virtual QEDIReturn_t QEDIGetRegisterMap(uint32_t groupId, uint32_t start, uint32_t count,
                                            uint32_t* outCount, QEDIRegisterInfo_t* infos) = 0;
    // Yields plain register ids rather than full descriptions, at 4 bytes an entry.
    virtual QEDIReturn_t QEDIGetSubRegisters(uint32_t registerId, uint32_t start, uint32_t count,
                                             uint32_t* outCount, uint32_t* ids) = 0;
    // The count is a number of value records, not of registers, since a wide register is spread
    // over several records.
    virtual QEDIReturn_t QEDIRegisterWrite(uint32_t count, const QEDIRegisterValue_t* values,
                                           uint32_t* outCount, uint32_t doSideEffects) = 0;
    // The array is writable because it works both ways: registerId and chunkIndex select what to
    // read, and bytes receives it.
    virtual QEDIReturn_t QEDIRegisterRead(uint32_t count, QEDIRegisterValue_t* values, uint32_t* outCount,
                                          uint32_t doSideEffects) = 0;
    // Returns the value itself, so there is no QEDIReturn_t to report a failure, and any 64-bit
    // number could be a real address. QEDIGetProgramCounterChecked adds a separate flag for that.
    virtual uint64_t QEDIGetProgramCounter() = 0;
    virtual uint64_t QEDIGetProgramCounterChecked(bool* valid) = 0;

    virtual QEDIReturn_t QEDIMemReservedA(uint32_t, uint32_t, void*, void*) = 0;
    virtual QEDIReturn_t QEDIGetMemorySpaces(uint32_t start, uint32_t count, uint32_t* outCount,
                                             QEDIMemorySpaceInfo_t* spaces) = 0;
    virtual QEDIReturn_t QEDIGetMemoryBlocks(uint32_t spaceId, uint32_t start, uint32_t count,
                                             uint32_t* outCount, QEDIMemoryBlockInfo_t* blocks) = 0;
    // The data pointer is untyped, so its length follows only from unitCount and unitSize; 4 units
    // of 2 bytes make 8 bytes. Both are uint32_t, so swapping them compiles. Progress is reported
    // in units, not bytes.
    virtual QEDIReturn_t QEDIMemWrite(const QEDIAddress_t* address, uint32_t unitCount, uint32_t unitSize,
                                      const void* data, uint32_t* unitsDone, uint32_t doSideEffects) = 0;
    virtual QEDIReturn_t QEDIMemRead(const QEDIAddress_t* address, uint32_t unitCount, uint32_t unitSize,
                                     void* data, uint32_t* unitsDone, uint32_t doSideEffects) = 0;
    virtual QEDIReturn_t QEDIMemReservedB(uint32_t, uint32_t, void*, void*) = 0;

    virtual QEDIReturn_t QEDIBptGetList(uint32_t start, uint32_t count, uint32_t* outCount,
                                        QEDIBptDescription_t* breakpoints) = 0;
    virtual QEDIReturn_t QEDIBptRead(uint32_t breakpointId, QEDIBptRequest_t* request) = 0;
    // The id handed back through breakpointId is what QEDIBptRead, QEDIBptClear and
    // QEDIBptConfigure take to name the breakpoint later.
    virtual QEDIReturn_t QEDIBptSet(QEDIBptRequest_t* request, uint32_t* breakpointId) = 0;
    virtual QEDIReturn_t QEDIBptClear(uint32_t breakpointId) = 0;
    // QEDIBptConfigure_t is an alias of uint32_t, so the compiler does not notice when the id and
    // the configuration are swapped.
    virtual QEDIReturn_t QEDIBptConfigure(uint32_t breakpointId, QEDIBptConfigure_t configuration) = 0;
    virtual QEDIReturn_t QEDIReservedA(uint32_t, void*) = 0;
    virtual QEDIReturn_t QEDIReservedB(void*, void*, uint32_t, void*, void*, void*, void*) = 0;
    virtual QEDIReturn_t QEDIReservedC(void*, void*, uint32_t, void*, void*, void*, void*) = 0;
    virtual QEDIDisassembler* QEDIGetDisassembler() = 0;
    // The mapped address is returned by value with no status beside it.
    virtual QEDIAddress_t QEDIMemMapAddress(const QEDIAddress_t* address) = 0;
    virtual QEDIAddress_t QEDIReservedAddressQuery(QEDIAddress_t address) = 0;
};

}  // namespace quorix
