// Memory spaces and blocks: how a component declares them.
#include <cstdio>

#include "debug/qedi/qedi_base.h"

namespace loom {

void QEDIBase::AddMemorySpace(const std::string& name, const std::string& description, uint32_t spaceId,
                              uint32_t bitsPerUnit, uint64_t maxAddress, uint8_t attributeA,
                              uint8_t attributeD, uint8_t attributeE, uint32_t valueB, uint32_t valueC) {
    if (memorySpaceIndexById.count(spaceId) != 0) {
        std::fprintf(stderr, "QEDIBase::AddMemorySpace(): a memory space with id %d already exists\n",
                     static_cast<int>(spaceId));
        return;
    }
    memorySpaceIndexById[spaceId] = static_cast<uint32_t>(memorySpaces.size());
    QEDIMemorySpaceEntry& space = memorySpaces.emplace_back();
    space.name = name;
    space.description = description;
    space.spaceId = spaceId;
    space.bitsPerUnit = bitsPerUnit;
    space.maxAddress = maxAddress;
    space.attributeA = attributeA;
    space.attributeD = attributeD;
    space.attributeE = attributeE;
    space.valueB = valueB;
    space.valueC = valueC;
}

QEDIMemoryBlockEntry* QEDIBase::AddMemoryBlock(uint32_t spaceId, const std::string& name,
                                               const std::string& description, uint16_t parentId,
                                               uint64_t start, uint64_t size, uint32_t cycles,
                                               uint32_t accessMode, const QEDIMemoryAccessSizes& accessSizes,
                                               uint64_t blockTag, uint8_t attributeF, uint8_t attributeG) {
    const auto index = memorySpaceIndexById.find(spaceId);
    if (index == memorySpaceIndexById.end()) return nullptr;
    QEDIMemoryBlockEntry& block = memorySpaces[index->second].blocks.emplace_back();
    block.name = name;
    block.description = description;
    block.parentId = parentId;
    block.start = start;
    block.size = size;
    block.cycles = cycles;
    block.accessMode = accessMode;
    block.blockTag = blockTag;
    block.accessSizes = accessSizes;
    block.attributeF = attributeF;
    block.attributeG = attributeG;
    return &block;
}

quorix::QEDIReturn_t QEDIBase::QEDIGetMemorySpaces(uint32_t, uint32_t, uint32_t*,
                                                   quorix::QEDIMemorySpaceInfo_t*) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

quorix::QEDIReturn_t QEDIBase::QEDIGetMemoryBlocks(uint32_t, uint32_t, uint32_t, uint32_t*,
                                                   quorix::QEDIMemoryBlockInfo_t*) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

quorix::QEDIReturn_t QEDIBase::QEDIMemWrite(const quorix::QEDIAddress_t*, uint32_t, uint32_t, const void*,
                                            uint32_t*, uint32_t) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

quorix::QEDIReturn_t QEDIBase::QEDIMemRead(const quorix::QEDIAddress_t*, uint32_t, uint32_t, void*, uint32_t*,
                                           uint32_t) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

quorix::QEDIAddress_t QEDIBase::QEDIMemMapAddress(const quorix::QEDIAddress_t*) {
    return {};
}

quorix::QEDIReturn_t QEDIBase::memWriteImpl(const quorix::QEDIAddress_t*, uint32_t, uint32_t, const void*,
                                            uint32_t*, uint32_t) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

quorix::QEDIReturn_t QEDIBase::memReadImpl(const quorix::QEDIAddress_t*, uint32_t, uint32_t, void*, uint32_t*,
                                           uint32_t) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

}  // namespace loom
