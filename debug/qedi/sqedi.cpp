/*
 * Forwards debug calls to owner_ and returns its results unchanged, keeping no register, memory or
 * breakpoint state here. Most methods call the owner's method of the same name with the same
 * arguments. The exceptions are the halt, which becomes a stop request, the memory accesses, which
 * go to the owner's Impl methods with a copied address, and the disassembler, which is looked up
 * by interface name. owner_ is used without a test, so it must be set before the first call and
 * stay valid.
 */
#include "debug/qedi/sqedi.h"

#include "debug/qedi/qedi_base.h"

namespace loom {

namespace {

// The owner receives its own copy of the caller's address record; a null
// record stays null.
class AddressCopy {
public:
    // With a null source copy_ is not assigned, and get() then answers null, so its content is not
    // used.
    explicit AddressCopy(const quorix::QEDIAddress_t* source) : given_(source != nullptr) {
        if (given_) copy_ = *source;
    }
    // The pointer leads into this object, so the AddressCopy must live until the owner's call has
    // returned; the named locals in QEDIMemWrite and QEDIMemRead see to that.
    const quorix::QEDIAddress_t* get() const { return given_ ? &copy_ : nullptr; }

private:
    quorix::QEDIAddress_t copy_;
    bool given_;
};

}  // namespace

// The lookup runs on the owner, so a caller gets what the owner answers for that name, which need
// not be this object.
quorix::CAInterface* SQEDI::findInterface(const char* name, uint32_t minRevision, uint32_t* revision) {
    return owner_->findInterface(name, minRevision, revision);
}

quorix::QEDIReturn_t SQEDI::QEDIGetTargetFeatures(quorix::QEDITargetFeatures_t* features) {
    return owner_->QEDIGetTargetFeatures(features);
}

// The forwarded calls are carried out by the owner, so the message about a failed one has to come
// from there as well.
quorix::QEDIReturn_t SQEDI::QEDIGetErrorMessage(uint32_t bufferSize, uint32_t* outLength, char* buffer) {
    return owner_->QEDIGetErrorMessage(bufferSize, outLength, buffer);
}

quorix::QEDIReturn_t SQEDI::QEDIGetTargetInfo(quorix::QEDITargetInfo_t* info) {
    return owner_->QEDIGetTargetInfo(info);
}

quorix::QEDIReturn_t SQEDI::QEDIGetParameters(uint32_t start, uint32_t count, uint32_t* outCount,
                                              quorix::QEDIParameterInfo_t* infos) {
    return owner_->QEDIGetParameters(start, count, outCount, infos);
}

quorix::QEDIReturn_t SQEDI::QEDIGetParameterInfo(const char* name, quorix::QEDIParameterInfo_t* info) {
    return owner_->QEDIGetParameterInfo(name, info);
}

quorix::QEDIReturn_t SQEDI::QEDIGetParameterValues(uint32_t count, uint32_t* outCount,
                                                   quorix::QEDIParameterValue_t* values) {
    return owner_->QEDIGetParameterValues(count, outCount, values);
}

quorix::QEDIReturn_t SQEDI::QEDISetParameters(uint32_t count, quorix::QEDIParameterValue_t* values,
                                              quorix::QEDIFactoryErrorMessage_t* error) {
    return owner_->QEDISetParameters(count, values, error);
}

// Goes to requestStop rather than to a QEDIExecHalt of the owner; the caller gets the result of
// that request.
quorix::QEDIReturn_t SQEDI::QEDIExecHalt() {
    return owner_->requestStop();
}

quorix::QEDIReturn_t SQEDI::QEDIGetInstructionCount(uint64_t& count) {
    return owner_->QEDIGetInstructionCount(count);
}

quorix::QEDIReturn_t SQEDI::QEDIGetRegisterGroups(uint32_t start, uint32_t count, uint32_t* outCount,
                                                  quorix::QEDIRegisterGroup_t* groups) {
    return owner_->QEDIGetRegisterGroups(start, count, outCount, groups);
}

// Group, start and count arrive at the owner as given, so a caller that lists the map in portions,
// as findRegisterInfo does, depends on the owner alone for order and end of list.
quorix::QEDIReturn_t SQEDI::QEDIGetRegisterMap(uint32_t groupId, uint32_t start, uint32_t count,
                                               uint32_t* outCount, quorix::QEDIRegisterInfo_t* infos) {
    return owner_->QEDIGetRegisterMap(groupId, start, count, outCount, infos);
}

quorix::QEDIReturn_t SQEDI::QEDIGetSubRegisters(uint32_t registerId, uint32_t start, uint32_t count,
                                                uint32_t* outCount, uint32_t* ids) {
    return owner_->QEDIGetSubRegisters(registerId, start, count, outCount, ids);
}

quorix::QEDIReturn_t SQEDI::QEDIRegisterWrite(uint32_t count, const quorix::QEDIRegisterValue_t* values,
                                              uint32_t* outCount, uint32_t doSideEffects) {
    return owner_->QEDIRegisterWrite(count, values, outCount, doSideEffects);
}

// Unlike in QEDIRegisterWrite the records are not const: the owner works directly on the caller's
// array, with no copy in between.
quorix::QEDIReturn_t SQEDI::QEDIRegisterRead(uint32_t count, quorix::QEDIRegisterValue_t* values,
                                             uint32_t* outCount, uint32_t doSideEffects) {
    return owner_->QEDIRegisterRead(count, values, outCount, doSideEffects);
}

uint64_t SQEDI::QEDIGetProgramCounter() {
    return owner_->QEDIGetProgramCounter();
}

// `valid` is passed on untested, so a null pointer reaches the owner as null.
uint64_t SQEDI::QEDIGetProgramCounterChecked(bool* valid) {
    return owner_->QEDIGetProgramCounterChecked(valid);
}

quorix::QEDIReturn_t SQEDI::QEDIGetMemorySpaces(uint32_t start, uint32_t count, uint32_t* outCount,
                                                quorix::QEDIMemorySpaceInfo_t* spaces) {
    return owner_->QEDIGetMemorySpaces(start, count, outCount, spaces);
}

quorix::QEDIReturn_t SQEDI::QEDIGetMemoryBlocks(uint32_t spaceId, uint32_t start, uint32_t count,
                                                uint32_t* outCount, quorix::QEDIMemoryBlockInfo_t* blocks) {
    return owner_->QEDIGetMemoryBlocks(spaceId, start, count, outCount, blocks);
}

// Only the address record is copied. The data and the unitsDone counter remain the caller's own,
// so the owner reads the one and reports through the other directly.
quorix::QEDIReturn_t SQEDI::QEDIMemWrite(const quorix::QEDIAddress_t* address, uint32_t unitCount,
                                         uint32_t unitSize, const void* data, uint32_t* unitsDone,
                                         uint32_t doSideEffects) {
    const AddressCopy copy(address);
    return owner_->memWriteImpl(copy.get(), unitCount, unitSize, data, unitsDone, doSideEffects);
}

// Mirrors QEDIMemWrite: the owner fills the caller's buffer itself, and the address copy is
// dropped once the call returns.
quorix::QEDIReturn_t SQEDI::QEDIMemRead(const quorix::QEDIAddress_t* address, uint32_t unitCount,
                                        uint32_t unitSize, void* data, uint32_t* unitsDone,
                                        uint32_t doSideEffects) {
    const AddressCopy copy(address);
    return owner_->memReadImpl(copy.get(), unitCount, unitSize, data, unitsDone, doSideEffects);
}

quorix::QEDIReturn_t SQEDI::QEDIBptGetList(uint32_t start, uint32_t count, uint32_t* outCount,
                                           quorix::QEDIBptDescription_t* breakpoints) {
    return owner_->QEDIBptGetList(start, count, outCount, breakpoints);
}

quorix::QEDIReturn_t SQEDI::QEDIBptRead(uint32_t breakpointId, quorix::QEDIBptRequest_t* request) {
    return owner_->QEDIBptRead(breakpointId, request);
}

// The id comes from the owner, and QEDIBptRead, QEDIBptClear and QEDIBptConfigure hand it back to
// the same owner, so no translation of ids is needed.
quorix::QEDIReturn_t SQEDI::QEDIBptSet(quorix::QEDIBptRequest_t* request, uint32_t* breakpointId) {
    return owner_->QEDIBptSet(request, breakpointId);
}

quorix::QEDIReturn_t SQEDI::QEDIBptClear(uint32_t breakpointId) {
    return owner_->QEDIBptClear(breakpointId);
}

quorix::QEDIReturn_t SQEDI::QEDIBptConfigure(uint32_t breakpointId,
                                             quorix::QEDIBptConfigure_t configuration) {
    return owner_->QEDIBptConfigure(breakpointId, configuration);
}

// Null also when the interface registered under that name is no disassembler.
quorix::QEDIDisassembler* SQEDI::QEDIGetDisassembler() {
    // The cast checks the type at run time and turns a null lookup result into null, so both
    // failures look alike to the caller. A minimum revision of 0 excludes no revision, and the
    // null pointer means that the revision found is not asked for.
    return dynamic_cast<quorix::QEDIDisassembler*>(
        owner_->findInterface("quorix.SQEDIDisassembler2", 0, nullptr));
}

}  // namespace loom
