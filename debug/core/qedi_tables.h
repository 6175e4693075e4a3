// How a component hands its registers and parameters, with their accessors,
// to its debug interface.
#pragma once

#include <cstdint>
#include <string>

#include "debug/core/qedi_accessor.h"
#include "debug/core/qedi_return.h"

namespace loom {

// Register accessors through the component's value variable.
using QEDIReadViaPointer =
    QEDIAccessor<AccessFuncResult(void* valuePointer, uint8_t* outBytes, bool doSideEffects)>;
using QEDIWriteViaPointer =
    QEDIAccessor<AccessFuncResult(void* valuePointer, const uint8_t* inBytes, bool doSideEffects)>;
// Register accessors by the component's register number.
using QEDIRegisterReadFunc =
    QEDIAccessor<AccessFuncResult(uint32_t registerNumber, uint8_t* outBytes, bool doSideEffects)>;
using QEDIRegisterReadStringFunc =
    QEDIAccessor<AccessFuncResult(uint32_t registerNumber, std::string& out, bool doSideEffects)>;
using QEDIRegisterWriteFunc =
    QEDIAccessor<AccessFuncResult(uint32_t registerNumber, const uint8_t* inBytes, bool doSideEffects)>;
using QEDIRegisterWriteStringFunc =
    QEDIAccessor<AccessFuncResult(uint32_t registerNumber, const std::string& in, bool doSideEffects)>;

constexpr int32_t kNoCompoundRegister = -1;
constexpr int32_t kNoDwarfIndex = -1;

// One register of a component's register table.
struct QEDIRegisterTableEntry {
    const char* name = nullptr;
    const char* groups = nullptr;  // comma-separated group names, for example "Default"
    uint32_t registerNumber = 0;
    uint32_t bitsWide = 0;
    uint32_t display = 0;
    const char* description = nullptr;
    uint32_t accessMode = 0;
    QEDIReadViaPointer readViaPointer;
    QEDIWriteViaPointer writeViaPointer;
    void* valuePointer = nullptr;
    uint8_t tableFlag = 0;
    uint32_t lsbOffset = 0;
    uint8_t flagH = 0;
    const char* stringText = nullptr;
    uint32_t symbolCount = 0;
    const void* symbols = nullptr;
    uint8_t groupPropertiesFlag = 0;
    uint8_t hasAccessFuncs = 0;  // the next unused QEDIRegisterAccessFuncs belongs to this entry
    int32_t compoundRegisterNumber = kNoCompoundRegister;
    QEDIRegisterReadFunc read;
    QEDIRegisterReadStringFunc readString;
    QEDIRegisterWriteFunc write;
    QEDIRegisterWriteStringFunc writeString;
    int32_t dwarfIndex = kNoDwarfIndex;
    uint32_t extraValueA = 0;
    uint32_t extraValueB = 0;
    uint8_t extraFlag = 0;
    uint8_t readBreakpointPossible = 0;
    uint8_t writeBreakpointPossible = 0;
};

// Accessors handed beside the register table; consumed in order by the
// entries that ask for them.
struct QEDIRegisterAccessFuncs {
    void* valuePointer = nullptr;
    QEDIReadViaPointer readViaPointer;
    QEDIWriteViaPointer writeViaPointer;
    QEDIRegisterReadFunc read;
    QEDIRegisterReadStringFunc readString;
    QEDIRegisterWriteFunc write;
    QEDIRegisterWriteStringFunc writeString;
};

// A component's accessors of one parameter.
struct QEDIParameterAccess {
    uint32_t parameterId = 0;
    QEDIAccessor<AccessFuncResult(uint32_t parameterId, int64_t& out)> readInt;
    QEDIAccessor<AccessFuncResult(uint32_t parameterId, std::string& out)> readString;
    QEDIAccessor<AccessFuncResult(uint32_t parameterId, int64_t in)> writeInt;
    QEDIAccessor<AccessFuncResult(uint32_t parameterId, const std::string& in)> writeString;
};

}  // namespace loom
