// Target features and information, the error text, the mode and reset-level
// lists, applications, counters, the program counter and the operations the
// base forwards to its component or the simulation.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <exception>

#include "debug/core/text_field.h"
#include "debug/qedi/qedi_base.h"
#include "debug/qedi/qedi_exec_modes.h"

namespace loom {

namespace {

// Writes names[start], names[start + 1], ... as {index, name} until `count`
// records are written or the list ends.
template <std::size_t N>
quorix::QEDIReturn_t listNumberedNames(const char* const (&names)[N], uint32_t start, uint32_t count,
                                       uint32_t* outCount, quorix::QEDINameRecord_t* records) {
    // Both pointers are required even when count is 0, and on this path outCount is left
    // unwritten.
    if (outCount == nullptr || records == nullptr) return quorix::QEDI_RET_INVALID_ARGUMENT;
    uint32_t written = 0;
    // With a list of 5 names, start 3 and count 10, this writes records[0] and records[1] with
    // numbers 3 and 4 and stops at the end of the list, giving a count of 2. A start at or past
    // the end writes nothing and still answers OK with a count of 0.
    for (uint64_t index = start; written < count && index < N; ++index, ++written) {
        // The number is the position in the whole list, not in the caller's array, so it stays the
        // same however the list is split over several calls.
        records[written].number = static_cast<uint32_t>(index);
        copyToField1024(records[written].name, names[index]);
    }
    *outCount = written;
    return quorix::QEDI_RET_OK;
}

}  // namespace

// The struct is filled in two steps: the cached features first, then the component's hook, if
// bound, may change them in place, and its return code becomes the result. After a failure the
// struct can hold cached values with only some of the changes, so callers must go by the return
// code.
quorix::QEDIReturn_t QEDIBase::QEDIGetTargetFeatures(quorix::QEDITargetFeatures_t* features) {
    if (features == nullptr) {
        // Only the import step of the cache refresh comes before the check.
        runRequestedImport();
        return quorix::QEDI_RET_INVALID_ARGUMENT;
    }
    refreshCaches();
    targetFeatures.writeTo(*features);
    auto& modify = userForwards().QEDIModifyTargetFeatures;
    if (modify.isUnbound()) return quorix::QEDI_RET_OK;
    // An exception from the hook ends here and becomes a general error; its text is kept in
    // lastError, where QEDIGetErrorMessage picks it up.
    try {
        return modify(features);
    } catch (const std::exception& error) {
        lastError = error.what();
    } catch (...) {
        lastError = "Unknown exception occurred.";
    }
    return quorix::QEDI_RET_GENERAL_ERROR;
}

quorix::QEDIReturn_t QEDIBase::QEDIGetTargetInfo(quorix::QEDITargetInfo_t* info) {
    if (info == nullptr) return quorix::QEDI_RET_INVALID_ARGUMENT;
    auto& getTargetInfo = execControlPort.connector.getTargetInfo;
    if (getTargetInfo.isUnbound()) return quorix::QEDI_RET_NOT_SUPPORTED;
    return getTargetInfo(this, info);
}

quorix::QEDIReturn_t QEDIBase::QEDIGetErrorMessage(uint32_t bufferSize, uint32_t* outLength, char* buffer) {
    if (outLength == nullptr || buffer == nullptr) return quorix::QEDI_RET_INVALID_ARGUMENT;
    std::strncpy(buffer, lastError.c_str(), bufferSize);
    *outLength = static_cast<uint32_t>(std::min<size_t>(bufferSize, lastError.size()));
    // Reading consumes the whole text, including any part that did not fit: a second call with no
    // new error in between reports length 0.
    lastError.clear();
    return quorix::QEDI_RET_OK;
}

quorix::QEDIReturn_t QEDIBase::QEDIGetExecModes(uint32_t start, uint32_t count, uint32_t* outCount,
                                                quorix::QEDINameRecord_t* modes) {
    return listNumberedNames(kExecModeNames, start, count, outCount, modes);
}

quorix::QEDIReturn_t QEDIBase::QEDIGetResetLevels(uint32_t start, uint32_t count, uint32_t* outCount,
                                                  quorix::QEDINameRecord_t* levels) {
    return listNumberedNames(kResetLevelNames, start, count, outCount, levels);
}

// Every application at a position in [start, end) is copied into the same two
// buffers, so the last one stays; the count is the number of those positions.
quorix::QEDIReturn_t QEDIBase::QEDIGetApplicationsAndCommandLineParams(uint32_t start, uint32_t end,
                                                                       uint32_t* outCount, char* nameBuffer,
                                                                       uint32_t nameSize, char* paramBuffer,
                                                                       uint32_t paramSize) {
    if (outCount == nullptr || nameBuffer == nullptr || paramBuffer == nullptr || nameSize == 0 ||
        paramSize == 0)
        return quorix::QEDI_RET_INVALID_ARGUMENT;
    *outCount = 0;
    // An empty range is answered before the busy check, so it succeeds even while the simulation
    // runs.
    if (end == 0) return quorix::QEDI_RET_OK;
    if (simulationIsRunning(execControlPort)) return quorix::QEDI_RET_TARGET_BUSY;
    auto& getApplications = debugForwards().GetApplicationsAndCommandLineParams;
    if (getApplications.isUnbound()) return quorix::QEDI_RET_OK;
    TextMap applications;
    getApplications(applications);
    uint32_t position = 0;
    // With three applications, start 1 and end 3 count positions 1 and 2, so the count is 2 and
    // the buffers hold the third application. To read every application, a caller asks for one
    // position at a time, such as start 1 and end 2, until the count comes back 0.
    for (const auto& [name, commandLine] : applications) {
        if (position >= end) break;
        if (position >= start) {
            copyToTextField(nameBuffer, nameSize, name.c_str());
            copyToTextField(paramBuffer, paramSize, commandLine.c_str());
            ++*outCount;
        }
        ++position;
    }
    return quorix::QEDI_RET_OK;
}

// The component's counter takes precedence over the simulation's. The choice depends only on what
// is bound: if the component's forward returns an error, that error is the result and the
// simulation is not tried.
quorix::QEDIReturn_t QEDIBase::QEDIGetInstructionCount(uint64_t& count) {
    if (!userForwards().QEDIGetInstructionCount.isUnbound())
        return userForwards().QEDIGetInstructionCount(count);
    if (!debugForwards().GetInstructionCount.isUnbound()) return debugForwards().GetInstructionCount(count);
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

quorix::QEDIReturn_t QEDIBase::QEDIGetCycleCount(uint64_t& count, bool systemCycles) {
    if (!userForwards().QEDIGetCycleCount.isUnbound())
        return userForwards().QEDIGetCycleCount(count, systemCycles);
    if (!debugForwards().GetCycleCount.isUnbound()) return debugForwards().GetCycleCount(count, systemCycles);
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

// Finds the register through the target features, reads it as an ordinary register and joins its
// bytes. Every failure on the way gives 0, which a caller cannot tell from a program counter that
// really is 0.
uint64_t QEDIBase::QEDIGetProgramCounter() {
    quorix::QEDITargetFeatures_t features;
    // Going through the public call rather than the cache means that a pcRegisterId changed by the
    // component's hook is the one used.
    if (QEDIGetTargetFeatures(&features) != quorix::QEDI_RET_OK) return 0;
    quorix::QEDIRegisterValue_t value;
    value.registerId = features.pcRegisterId;
    uint32_t valuesRead = 0;
    // An OK that delivered no value also counts as a failure; otherwise the bytes joined below
    // would not come from the target.
    if (QEDIRegisterRead(1, &value, &valuesRead, 0) != quorix::QEDI_RET_OK || valuesRead != 1) return 0;
    uint64_t pc = 0;
    // Byte 0 is the lowest, so the loop starts from byte 7 and shifts each one in: bytes 34 12
    // followed by six zeros give 0x1234. The result does not depend on the host's byte order.
    for (int byte = 7; byte >= 0; --byte) pc = (pc << 8) | value.bytes[byte];
    return pc;
}

uint64_t QEDIBase::QEDIGetProgramCounterChecked(bool* valid) {
    if (valid != nullptr) *valid = true;
    return QEDIGetProgramCounter();
}

quorix::QEDIDisassembler* QEDIBase::QEDIGetDisassembler() {
    auto& getDisassembler = userForwards().QEDIGetDisassembler;
    return getDisassembler.isUnbound() ? nullptr : getDisassembler();
}

// OK means that the stop handler was bound and has been called; nothing it may report is passed
// on.
quorix::QEDIReturn_t QEDIBase::requestStop() {
    auto& stop = simulationControlPort().connector.stop;
    if (stop.isUnbound()) return quorix::QEDI_RET_NOT_SUPPORTED;
    stop();
    return quorix::QEDI_RET_OK;
}

quorix::QEDIReturn_t QEDIBase::loadApplicationImpl(const char* fileName, bool loadData, bool,
                                                   void* parameters) {
    if (fileName == nullptr) return quorix::QEDI_RET_INVALID_ARGUMENT;
    // Only a load that includes the data and has no extra parameters is accepted. The unnamed bool
    // is ignored.
    if (!loadData || parameters != nullptr) return quorix::QEDI_RET_BAD_VALUE;
    // The running check comes before the binding check, so a running simulation answers busy even
    // if loading is not supported at all.
    if (simulationIsRunning(execControlPort)) return quorix::QEDI_RET_TARGET_BUSY;
    auto& loadApplicationFile = debugForwards().LoadApplicationFile;
    if (loadApplicationFile.isUnbound()) return quorix::QEDI_RET_NOT_SUPPORTED;
    loadApplicationFile(fileName);
    return quorix::QEDI_RET_OK;
}

}  // namespace loom
