// The records a debug-interface base keeps beside its tables: where a group
// or register comes from, memory spaces and stored breakpoints.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "debug/core/qedi_records.h"

namespace loom {

// Where a group or register comes from. Own ones have an empty prefix, index
// 0 and no owner; imported ones name the subcomponent's interface and their
// index there.
struct QEDIForwardRecord {
    std::string prefix;
    uint32_t originalIndex = 0;
    quorix::QEDI* owner = nullptr;
    // Registers: the number of registers of the same batch that start here.
    uint64_t batchCount = 0;
};

struct QEDIMemoryBlockEntry {
    std::string name;
    std::string description;
    uint16_t parentId = 0;
    uint64_t start = 0;
    uint64_t size = 0;  // units
    uint32_t cycles = 0;
    uint32_t accessMode = 0;  // 0 read-only, 1 write-only, 2 read-write, others no access
    uint64_t blockTag = 0;
};

struct QEDIMemorySpaceEntry {
    std::string name;
    std::string description;
    uint32_t spaceId = 0;
    uint32_t bitsPerUnit = 0;
    uint64_t maxAddress = 0;
    uint8_t attributeA = 0;
    std::vector<QEDIMemoryBlockEntry> blocks;
    uint8_t readBreakpointPossible = 0;
    uint8_t writeBreakpointPossible = 0;
    uint8_t attributeD = 0;
    uint8_t attributeE = 0;
    uint32_t valueB = 0;
    uint32_t valueC = 0;
};

// A memory space taken over from a subcomponent.
struct QEDIImportedMemorySpace {
    quorix::QEDI* owner = nullptr;
    uint32_t originalId = 0;
};

class QEDIBase;

// One stored breakpoint. The widths describe the watched value: the bytes
// (at most 8) and bits of one memory unit, or the bits of a register.
struct QEDIStoredBreakpoint {
    // The watched value, read without side effects through `owner`: one
    // memory unit at the address of a memory breakpoint, the first 8 bytes
    // of a register breakpoint's register, 0 for other types and when the
    // read fails (which sets the owner's error text).
    uint64_t GetCurrentValue(QEDIBase& owner) const;

    uint32_t id = 0;
    quorix::QEDIBptRequest_t request;
    uint32_t valueByteWidth = 0;
    uint32_t valueBitWidth = 0;
    uint32_t counter = 0;
    uint64_t lastValue = 0;
};

}  // namespace loom
