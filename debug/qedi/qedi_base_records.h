// The records a debug-interface base keeps beside its tables: where a group
// or register comes from, memory spaces and stored breakpoints.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "debug/core/qedi_accessor.h"
#include "debug/core/qedi_records.h"
#include "debug/core/qedi_return.h"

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

// An own register group, kept by name; its debugger record (the name doubles
// as the description) is made when asked for.
struct QEDIOwnRegisterGroup {
    uint32_t groupId = 0;
    uint32_t registerCount = 0;
    uint8_t propertiesFlag = 0;
};

// How one access through a multi-unit accessor is laid out: the units it
// moves, the bytes of each unit and the tag of the block it goes to.
struct QEDIMemoryAccessDescriptor {
    uint32_t unitsPerAccess = 0;
    uint32_t bytesPerUnit = 0;
    uint64_t blockTag = 0;
};

// A block's accessors. `offset` is the address minus the block's start, in
// units. Multi-unit accessors move `units` values, one per unit, the unit's
// bytes in the low bytes of each; single-unit accessors move one access of
// `unitSize` bytes through the caller's buffer (`start` is the block's start).
using QEDIMemWriteMultiFunc = QEDIAccessor<AccessFuncResult(
    uint32_t spaceId, uint32_t blockIndex, uint64_t offset, uint32_t units, const uint64_t* values,
    bool doSideEffects, const QEDIMemoryAccessDescriptor& descriptor)>;
using QEDIMemWriteSingleFunc =
    QEDIAccessor<AccessFuncResult(uint64_t blockTag, uint64_t offset, uint64_t start, const void* data,
                                  uint32_t unitSize, bool doSideEffects)>;
using QEDIMemReadMultiFunc = QEDIAccessor<AccessFuncResult(
    uint32_t spaceId, uint32_t blockIndex, uint64_t offset, uint32_t units, uint64_t* values,
    bool doSideEffects, const QEDIMemoryAccessDescriptor& descriptor)>;
using QEDIMemReadSingleFunc = QEDIAccessor<AccessFuncResult(
    uint64_t blockTag, uint64_t offset, uint64_t start, void* data, uint32_t unitSize, bool doSideEffects)>;
// Translates `address` of space `spaceIndex` into `result`; `reserved` is 0.
using QEDIMemMapAddressFunc = QEDIAccessor<AccessFuncResult(
    const quorix::QEDIAddress_t& address, uint32_t spaceIndex, quorix::QEDIAddress_t& result,
    uint32_t reserved, const QEDIMemoryAccessDescriptor& descriptor)>;

// Supported access sizes of a block, in units; the unused entries are 0.
using QEDIMemoryAccessSizes = std::array<uint32_t, quorix::kMaxAccessSizes>;

struct QEDIMemoryBlockEntry {
    std::string name;
    std::string description;
    uint16_t parentId = 0;
    uint64_t start = 0;
    uint64_t size = 0;  // units
    uint32_t cycles = 0;
    uint32_t accessMode = 0;  // 0 read-only, 1 write-only, 2 read-write, others no access
    uint64_t blockTag = 0;    // the component's own value, handed back to its accessors
    QEDIMemWriteMultiFunc writeMulti;
    QEDIMemWriteSingleFunc writeSingle;
    QEDIMemReadMultiFunc readMulti;
    QEDIMemReadSingleFunc readSingle;
    QEDIMemMapAddressFunc mapAddress;
    QEDIMemoryAccessSizes accessSizes{};
    uint8_t attributeF = 0;
    uint8_t attributeG = 0;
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

    // Bytes per unit, the unit's bits rounded up.
    uint32_t bytesPerUnit() const { return static_cast<uint32_t>((uint64_t{bitsPerUnit} + 7) / 8); }
};

// A memory space taken over from a subcomponent.
struct QEDIImportedMemorySpace {
    std::string prefix;       // the subcomponent's key without its first dotted component, plus "."
    uint32_t childIndex = 0;  // the space's id in the subcomponent
    quorix::QEDI* owner = nullptr;
    uint32_t batch = 0;  // the subcomponent's spaces from this one on

    // `address` as the subcomponent knows it.
    quorix::QEDIAddress_t inChild(const quorix::QEDIAddress_t& address) const {
        quorix::QEDIAddress_t translated = address;
        translated.memorySpaceId = childIndex;
        return translated;
    }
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
    // The record is packed to 4 bytes; its address needs its own 8.
    alignas(alignof(quorix::QEDIAddress_t)) quorix::QEDIBptRequest_t request;
    uint32_t valueByteWidth = 0;
    uint32_t valueBitWidth = 0;
    uint32_t counter = 0;
    uint64_t lastValue = 0;
};

}  // namespace loom
