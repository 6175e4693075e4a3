// Addresses, memory spaces and memory blocks exchanged with debuggers.
// Layouts are fixed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "debug/core/text_field.h"

namespace quorix {

// The compiler puts 4 bytes of padding after memorySpaceId, since 8 + 4 = 12 and address needs a
// multiple of 8. The record stays 24 bytes even inside the 4-byte packed QEDIBptRequest_t, because
// packing does not reach into a nested type.
struct QEDIAddress_t {
    uint64_t location = 0;  // passed through, never interpreted
    uint32_t memorySpaceId = 0;
    uint64_t address = 0;
};

// Both sides of the interface find fields by byte offset, so a change that moves one must stop the
// build here.
static_assert(offsetof(QEDIAddress_t, memorySpaceId) == 8, "layout");
static_assert(offsetof(QEDIAddress_t, address) == 16, "layout");
static_assert(sizeof(QEDIAddress_t) == 24, "layout");

struct QEDIMemorySpaceInfo_t {
    char name[kTextFieldSize] = {};
    char description[kTextFieldSize] = {};
    uint32_t memorySpaceId = 0;
    uint32_t bitsPerUnit = 0;
    uint64_t maxAddress = 0;
    uint32_t blockCount = 0;
    uint32_t attributeA = 0;
    uint64_t reserved6 = 0;
    uint32_t valueB = 0;
    uint32_t valueC = 0;
    uint8_t attributeD = 0;
    uint8_t attributeE = 0;
    // Fills the record from offset 2090 to 2104, a multiple of 8, so no hidden padding follows.
    uint8_t reservedTail[14] = {};
};

static_assert(offsetof(QEDIMemorySpaceInfo_t, description) == 1024, "layout");
static_assert(offsetof(QEDIMemorySpaceInfo_t, memorySpaceId) == 2048, "layout");
static_assert(offsetof(QEDIMemorySpaceInfo_t, bitsPerUnit) == 2052, "layout");
static_assert(offsetof(QEDIMemorySpaceInfo_t, maxAddress) == 2056, "layout");
static_assert(offsetof(QEDIMemorySpaceInfo_t, blockCount) == 2064, "layout");
static_assert(offsetof(QEDIMemorySpaceInfo_t, attributeA) == 2068, "layout");
static_assert(offsetof(QEDIMemorySpaceInfo_t, reserved6) == 2072, "layout");
static_assert(offsetof(QEDIMemorySpaceInfo_t, valueB) == 2080, "layout");
static_assert(offsetof(QEDIMemorySpaceInfo_t, valueC) == 2084, "layout");
static_assert(offsetof(QEDIMemorySpaceInfo_t, attributeD) == 2088, "layout");
static_assert(offsetof(QEDIMemorySpaceInfo_t, attributeE) == 2089, "layout");
static_assert(sizeof(QEDIMemorySpaceInfo_t) == 2104, "layout");

// Zero could not mark a missing parent, because it is an ordinary block id and the default of
// blockId.
constexpr uint16_t kNoParentBlock = 0xFFFF;
// Changing this resizes accessSizes, now 32 * 4 = 128 bytes, and moves the fields behind it from
// offset 2208.
constexpr std::size_t kMaxAccessSizes = 32;

// Block access modes; other values allow neither reads nor writes.
enum : uint32_t {
    // These are plain values, not bits to combine: READ_ONLY | WRITE_ONLY gives 1, which is
    // write-only. Both ways need the value 2.
    QEDI_MEM_READ_ONLY = 0,
    QEDI_MEM_WRITE_ONLY = 1,
    QEDI_MEM_READ_WRITE = 2,
};

// The two 16-bit ids end at 2052, so 4 bytes of padding precede startAddress at 2056. The fields
// end at 2210 and the size is rounded up to 2216 for 8-byte alignment.
struct QEDIMemoryBlockInfo_t {
    char name[kTextFieldSize] = {};
    char description[kTextFieldSize] = {};
    uint16_t blockId = 0;
    uint16_t parentId = kNoParentBlock;
    uint64_t startAddress = 0;
    uint64_t endAddress = 0;
    uint32_t cycles = 0;
    // Starts at 0, which is QEDI_MEM_READ_ONLY, so a writable block must set it explicitly.
    uint32_t accessMode = 0;
    // The record has no count for this array; entries that are not filled in stay 0.
    uint32_t accessSizes[kMaxAccessSizes] = {};
    uint8_t attributeF = 0;
    uint8_t attributeG = 0;
};

static_assert(offsetof(QEDIMemoryBlockInfo_t, description) == 1024, "layout");
static_assert(offsetof(QEDIMemoryBlockInfo_t, blockId) == 2048, "layout");
static_assert(offsetof(QEDIMemoryBlockInfo_t, parentId) == 2050, "layout");
static_assert(offsetof(QEDIMemoryBlockInfo_t, startAddress) == 2056, "layout");
static_assert(offsetof(QEDIMemoryBlockInfo_t, endAddress) == 2064, "layout");
static_assert(offsetof(QEDIMemoryBlockInfo_t, cycles) == 2072, "layout");
static_assert(offsetof(QEDIMemoryBlockInfo_t, accessMode) == 2076, "layout");
static_assert(offsetof(QEDIMemoryBlockInfo_t, accessSizes) == 2080, "layout");
static_assert(offsetof(QEDIMemoryBlockInfo_t, attributeF) == 2208, "layout");
static_assert(offsetof(QEDIMemoryBlockInfo_t, attributeG) == 2209, "layout");
static_assert(sizeof(QEDIMemoryBlockInfo_t) == 2216, "layout");

}  // namespace quorix
