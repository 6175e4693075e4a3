// A debug interface whose breakpoint store, target features and error text
// tests can reach, with helpers that build requests and read the store back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "debug/qedi/qedi_base.h"
#include "tests/debug/qedi/fake_debugger_callback.h"

namespace bpttest {

using qedi_test::flagsWith;

class BreakpointInterface : public loom::QEDIBase {
public:
    explicit BreakpointInterface(loom::ComponentBase* system = nullptr) : QEDIBase("top.cpu", system) {
        targetFeatures.supportedBreakpointTypes = 0xFFFF;
    }

    using QEDIBase::allocateBreakpointId;
    using QEDIBase::breakpointCount;
    using QEDIBase::breakpointTriggerMask;
    using QEDIBase::breakpointTypeMask;
    using QEDIBase::cachedCycleCount;
    using QEDIBase::cachedProgramCounter;
    using QEDIBase::findBreakpoint;
    using QEDIBase::lastBreakpointId;
    using QEDIBase::lastError;
    using QEDIBase::memoryBreakpoints;
    using QEDIBase::memorySpaceIndexById;
    using QEDIBase::memorySpaces;
    using QEDIBase::programBreakpoints;
    using QEDIBase::refreshBreakpointValues;
    using QEDIBase::registerBreakpoints;
    using QEDIBase::removeStepBreakpoint;
    using QEDIBase::reportWarning;
    using QEDIBase::stepBreakpointId;
    using QEDIBase::targetFeatures;
    using QEDIBase::updateBreakpointMasks;

    // Lists the memory spaces below `listedMemorySpaces` only.
    quorix::QEDIReturn_t QEDIGetMemorySpaces(uint32_t start, uint32_t count, uint32_t* outCount,
                                             quorix::QEDIMemorySpaceInfo_t* spaces) override {
        if (start < listedMemorySpaces) return QEDIBase::QEDIGetMemorySpaces(start, count, outCount, spaces);
        *outCount = 0;
        return quorix::QEDI_RET_OK;
    }
    uint32_t listedMemorySpaces = 0xFFFFFFFF;

    // A breakpoint put straight into the list its type belongs to.
    Breakpoint& store(uint32_t id, uint32_t type, uint32_t enabled = 1, uint8_t triggerType = 0) {
        Breakpoint stored;
        stored.id = id;
        stored.request.type = type;
        stored.request.enabled = enabled;
        stored.request.triggerType = triggerType;
        std::vector<Breakpoint>& list = type == quorix::QEDI_BPT_REGISTER ? registerBreakpoints
                                        : type == quorix::QEDI_BPT_MEMORY ? memoryBreakpoints
                                                                          : programBreakpoints;
        list.push_back(stored);
        return list.back();
    }

    // The ids of the stored breakpoints in listing order.
    std::vector<uint32_t> storedIds() {
        std::vector<uint32_t> ids;
        for (const auto* list : {&programBreakpoints, &registerBreakpoints, &memoryBreakpoints}) {
            for (const Breakpoint& stored : *list) ids.push_back(stored.id);
        }
        return ids;
    }
};

// Register ids of BreakpointTarget.
constexpr uint32_t kWatchedRegister = 0;  // 32 bits, read and write breakpoints possible
constexpr uint32_t kPlainRegister = 1;    // 16 bits, no breakpoint capability
// Memory spaces of BreakpointTarget, by the index debuggers use.
constexpr uint32_t kCodeSpace = 0;   // 8-bit units, blocks [0, 0x100) and [0x1000, 0x1100); read breakpoints
constexpr uint32_t kEmptySpace = 1;  // no blocks
constexpr uint32_t kWideSpace = 2;   // 16-bit units, block [0, 0x100); read and write breakpoints

// A target with two registers and three memory spaces, every breakpoint type
// supported, its features fetched once as a debugger does first; a debugger
// hears its refreshes. A unit of memory reads as its address's low byte
// exclusive-or `memoryKey`.
struct BreakpointTarget {
    BreakpointTarget() {
        qedi.AddRegister(registerWith("WATCHED", kWatchedRegister, 32, 1), valueAccess(&watched));
        qedi.AddRegister(registerWith("PLAIN", kPlainRegister, 16, 0), valueAccess(&plain));
        qedi.AddMemorySpace("code", "Code", kCodeSpace, 8, 0xFFFF, 0, 0, 0, 0, 0);
        qedi.AddMemorySpace("empty", "Empty", kEmptySpace, 8, 0xFFFF, 0, 0, 0, 0, 0);
        qedi.AddMemorySpace("wide", "Wide", kWideSpace, 16, 0xFF, 0, 0, 0, 0, 0);
        addBlock(kCodeSpace, 0);
        addBlock(kCodeSpace, 0x1000);
        addBlock(kWideSpace, 0);
        qedi.memorySpaces[kCodeSpace].readBreakpointPossible = 1;
        qedi.memorySpaces[kWideSpace].readBreakpointPossible = 1;
        qedi.memorySpaces[kWideSpace].writeBreakpointPossible = 1;
        quorix::QEDITargetFeatures_t features;
        qedi.QEDIGetTargetFeatures(&features);
        const auto refreshOnly = flagsWith({quorix::kFlagRefresh});
        qedi.QEDIXfaceAddCallback(&debugger, refreshOnly.data());
    }

    void addBlock(uint32_t space, uint64_t start) {
        loom::QEDIMemoryBlockEntry* block =
            qedi.AddMemoryBlock(space, "block", "Block", quorix::kNoParentBlock, start, 0x100, 0,
                                quorix::QEDI_MEM_READ_WRITE, {}, start, 0, 0);
        block->readMulti = loom::QEDIMemReadMultiFunc::bind<&BreakpointTarget::readMemory>(this);
    }
    AccessFuncResult readMemory(uint32_t, uint32_t, uint64_t offset, uint32_t units, uint64_t* values, bool,
                                const loom::QEDIMemoryAccessDescriptor& descriptor) {
        for (uint32_t i = 0; i < units; ++i)
            values[i] = ((descriptor.blockTag + offset + i) & 0xFF) ^ memoryKey;
        return 0;
    }

    static loom::QEDIRegisterTableEntry registerWith(const char* name, uint32_t number, uint32_t bits,
                                                     uint8_t breakpointPossible) {
        loom::QEDIRegisterTableEntry entry;
        entry.name = entry.description = name;
        entry.groups = "Core";
        entry.registerNumber = number;
        entry.bitsWide = bits;
        entry.readBreakpointPossible = entry.writeBreakpointPossible = breakpointPossible;
        return entry;
    }
    static loom::QEDIRegisterAccessFuncs valueAccess(void* variable) {
        loom::QEDIRegisterAccessFuncs record;
        record.valuePointer = variable;
        return record;
    }

    uint32_t watched = 0x1234'5678;
    uint16_t plain = 0;
    uint64_t memoryKey = 0x5A;
    qedi_test::FakeDebuggerCallback debugger;
    BreakpointInterface qedi;
};

// An enabled request of `type` at `address` of the code space.
inline quorix::QEDIBptRequest_t request(uint32_t type, uint8_t triggerType = 0, uint64_t address = 0x10) {
    quorix::QEDIBptRequest_t made;
    made.type = type;
    made.address.memorySpaceId = kCodeSpace;
    made.address.address = address;
    made.triggerType = triggerType;
    made.enabled = 1;
    made.useFormalCondition = 1;
    return made;
}

// The error text, fetched (and so cleared) through the interface.
inline std::string fetchError(quorix::QEDI& qedi) {
    char text[1024] = {};
    uint32_t length = 0;
    EXPECT_EQ(qedi.QEDIGetErrorMessage(sizeof text, &length, text), quorix::QEDI_RET_OK);
    return std::string(text, length);
}

}  // namespace bpttest
