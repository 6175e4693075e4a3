// A test component's memory behind a debug interface: one space (id 7) of
// two blocks, "multi" at 0x100..0x13F reached through multi-unit accessors
// (access sizes 1, 2, 4, 8, 16) and "single" at 0x200..0x21F through
// single-unit accessors (access sizes 2 and 4 only), both read-write. The
// memory keeps one cell per address holding one unit, and logs every
// accessor call, with what it was handed, into a journal that a test may
// share with a system component.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "debug/qedi/qedi_base.h"

namespace memtest {

constexpr uint32_t kSpaceId = 7;
constexpr uint64_t kMultiStart = 0x100;
constexpr uint64_t kMultiSize = 0x40;
constexpr uint64_t kSingleStart = 0x200;
constexpr uint64_t kSingleSize = 0x20;

// A debug interface whose blocks a test can change after they were added.
class MemoryInterface : public loom::QEDIBase {
public:
    explicit MemoryInterface(const std::string& name, loom::ComponentBase* system = nullptr)
        : QEDIBase(name, system) {}

    loom::QEDIMemoryBlockEntry& block(uint32_t spaceIndex, uint32_t blockIndex) {
        return memorySpaces.at(spaceIndex).blocks.at(blockIndex);
    }
    uint32_t memorySpaceCount() const { return targetFeatures.memorySpaceCount; }
};

class TestMemory {
public:
    // Adds the space, with units of `bitsPerUnit`, and its two blocks to `qedi`.
    TestMemory(loom::QEDIBase& qedi, uint32_t bitsPerUnit = 8, const std::string& spaceName = "mem")
        : bytesPerUnit_((bitsPerUnit + 7) / 8) {
        qedi.AddMemorySpace(spaceName, spaceName + " contents", kSpaceId, bitsPerUnit, 0xFFF, 1, 2, 3, 4, 5);
        loom::QEDIMemoryBlockEntry* multi =
            qedi.AddMemoryBlock(kSpaceId, "multi", "many units", 0xFFFF, kMultiStart, kMultiSize, 2,
                                quorix::QEDI_MEM_READ_WRITE, {1, 2, 4, 8, 16}, kMultiStart, 6, 7);
        multi->readMulti = loom::QEDIMemReadMultiFunc::bind<&TestMemory::readMulti>(this);
        multi->writeMulti = loom::QEDIMemWriteMultiFunc::bind<&TestMemory::writeMulti>(this);
        loom::QEDIMemoryBlockEntry* single =
            qedi.AddMemoryBlock(kSpaceId, "single", "one access", 0, kSingleStart, kSingleSize, 0,
                                quorix::QEDI_MEM_READ_WRITE, {2, 4}, kSingleStart, 0, 0);
        single->readSingle = loom::QEDIMemReadSingleFunc::bind<&TestMemory::readSingle>(this);
        single->writeSingle = loom::QEDIMemWriteSingleFunc::bind<&TestMemory::writeSingle>(this);
    }

    std::map<uint64_t, uint64_t> cells;  // address to unit
    AccessFuncResult answer = 0;         // what every accessor returns
    std::vector<std::string> ownJournal;
    std::vector<std::string>* journal = &ownJournal;

private:
    // The multi-unit accessors find their block's start in its tag.
    AccessFuncResult readMulti(uint32_t spaceId, uint32_t blockIndex, uint64_t offset, uint32_t units,
                               uint64_t* values, bool, const loom::QEDIMemoryAccessDescriptor& descriptor) {
        log("readMulti", spaceId, blockIndex, offset, units, descriptor);
        for (uint32_t i = 0; i < units; ++i) values[i] = cells[descriptor.blockTag + offset + i];
        return answer;
    }
    AccessFuncResult writeMulti(uint32_t spaceId, uint32_t blockIndex, uint64_t offset, uint32_t units,
                                const uint64_t* values, bool,
                                const loom::QEDIMemoryAccessDescriptor& descriptor) {
        log("writeMulti", spaceId, blockIndex, offset, units, descriptor);
        for (uint32_t i = 0; i < units; ++i) cells[descriptor.blockTag + offset + i] = values[i];
        return answer;
    }
    // The single-unit accessors move units between the cells and the buffer,
    // least significant byte first and at most the 8 bytes of a cell each.
    AccessFuncResult readSingle(uint64_t tag, uint64_t offset, uint64_t start, void* data, uint32_t unitSize,
                                bool) {
        logSingle("readSingle", tag, offset, start, unitSize);
        for (uint32_t i = 0; i < unitSize / bytesPerUnit_; ++i)
            std::memcpy(static_cast<uint8_t*>(data) + i * bytesPerUnit_, &cells[start + offset + i],
                        cellBytes());
        return answer;
    }
    AccessFuncResult writeSingle(uint64_t tag, uint64_t offset, uint64_t start, const void* data,
                                 uint32_t unitSize, bool) {
        logSingle("writeSingle", tag, offset, start, unitSize);
        for (uint32_t i = 0; i < unitSize / bytesPerUnit_; ++i) {
            uint64_t unit = 0;
            std::memcpy(&unit, static_cast<const uint8_t*>(data) + i * bytesPerUnit_, cellBytes());
            cells[start + offset + i] = unit;
        }
        return answer;
    }

    // "name(space,block,offset,units,unitsPerAccess,bytesPerUnit)".
    void log(const char* name, uint32_t spaceId, uint32_t blockIndex, uint64_t offset, uint32_t units,
             const loom::QEDIMemoryAccessDescriptor& descriptor) {
        journal->push_back(std::string(name) + "(" + std::to_string(spaceId) + "," +
                           std::to_string(blockIndex) + "," + std::to_string(offset) + "," +
                           std::to_string(units) + "," + std::to_string(descriptor.unitsPerAccess) + "," +
                           std::to_string(descriptor.bytesPerUnit) + ")");
    }

    // "name(tag,offset,start,unitSize)".
    void logSingle(const char* name, uint64_t tag, uint64_t offset, uint64_t start, uint32_t unitSize) {
        journal->push_back(std::string(name) + "(" + std::to_string(tag) + "," + std::to_string(offset) +
                           "," + std::to_string(start) + "," + std::to_string(unitSize) + ")");
    }

    uint32_t cellBytes() const { return std::min<uint32_t>(bytesPerUnit_, sizeof(uint64_t)); }

    uint32_t bytesPerUnit_;
};

inline void dropAccessors(loom::QEDIMemoryBlockEntry& block) {
    block.readMulti = {};
    block.writeMulti = {};
    block.readSingle = {};
    block.writeSingle = {};
}

inline quorix::QEDIAddress_t memAddress(uint32_t spaceIndex, uint64_t address) {
    quorix::QEDIAddress_t record;
    record.location = 0x5A;
    record.memorySpaceId = spaceIndex;
    record.address = address;
    return record;
}

}  // namespace memtest
