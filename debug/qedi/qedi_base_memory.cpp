// Memory spaces and blocks: how a component declares them, how debuggers
// list them and map addresses, and how a subcomponent's spaces are taken over.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "debug/core/text_field.h"
#include "debug/qedi/qedi_base.h"

namespace loom {

namespace {

// The address record of an address that maps nowhere.
constexpr uint32_t kUnmappedSpace = 0xFFFFFFFFu;
// An address record carries no status, so this pair of all-ones values is the only sign of a
// failed mapping that QEDIMemMapAddress gives.
constexpr uint64_t kUnmappedAddress = 0xFFFFFFFFFFFFFFFFu;

void describeOwnMemorySpace(const QEDIMemorySpaceEntry& space, uint32_t index,
                            quorix::QEDIMemorySpaceInfo_t& info) {
    // The whole record is reset first, so a field not set below never keeps what the caller's
    // buffer held.
    info = quorix::QEDIMemorySpaceInfo_t();
    copyToField1024(info.name, space.name.c_str());
    copyToField1024(info.description, space.description.c_str());
    // Debuggers get the position in memorySpaces, not the spaceId the component chose. They pass
    // this number back as memorySpaceId, and the lookups here use it directly as an index.
    info.memorySpaceId = index;
    info.bitsPerUnit = space.bitsPerUnit;
    info.maxAddress = space.maxAddress;
    info.blockCount = static_cast<uint32_t>(space.blocks.size());
    info.attributeA = space.attributeA;
    info.valueB = space.valueB;
    info.valueC = space.valueC;
    info.attributeD = space.attributeD;
    info.attributeE = space.attributeE;
}

void describeOwnMemoryBlock(const QEDIMemoryBlockEntry& block, uint16_t index,
                            quorix::QEDIMemoryBlockInfo_t& info) {
    info = quorix::QEDIMemoryBlockInfo_t();
    copyToField1024(info.name, block.name.c_str());
    copyToField1024(info.description, block.description.c_str());
    info.blockId = index;
    info.parentId = block.parentId;
    info.startAddress = block.start;
    // The end address is inclusive, so a block needs a size of at least 1: start 0x1000 with size
    // 0x100 ends at 0x10FF.
    info.endAddress = block.start + block.size - 1;
    info.cycles = block.cycles;
    info.accessMode = block.accessMode;
    // This copies as many entries as the block's own list holds, so info.accessSizes must have
    // room for at least that many.
    std::copy(block.accessSizes.begin(), block.accessSizes.end(), info.accessSizes);
    info.attributeF = block.attributeF;
    info.attributeG = block.attributeG;
}

}  // namespace

void QEDIBase::AddMemorySpace(const std::string& name, const std::string& description, uint32_t spaceId,
                              uint32_t bitsPerUnit, uint64_t maxAddress, uint8_t attributeA,
                              uint8_t attributeD, uint8_t attributeE, uint32_t valueB, uint32_t valueC) {
    // The first space declared under an id stays as it is; a second one is reported and dropped,
    // so blocks added later under that id go to the first.
    if (memorySpaceIndexById.count(spaceId) != 0) {
        std::fprintf(stderr, "QEDIBase::AddMemorySpace(): a memory space with id %d already exists\n",
                     static_cast<int>(spaceId));
        return;
    }
    // The size must be read before emplace_back, while it still equals the position the new space
    // will take.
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

// Adds a block to the space the component knows as `spaceId` and returns it so that the caller can
// set its accessors, none of which is set here. The pointer goes into the space's block vector, so
// it must not be used after another block is added to the same space. An unknown space gives null.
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

// Takes the debugger's space index and returns a position in that space's block list. Blocks are
// searched in the order they were added, so where two overlap the earlier one answers. An imported
// space has no blocks here and gives nothing.
std::optional<uint32_t> QEDIBase::findMemoryBlock(const quorix::QEDIAddress_t& address) const {
    if (address.memorySpaceId >= memorySpaces.size()) return std::nullopt;
    const std::vector<QEDIMemoryBlockEntry>& blocks = memorySpaces[address.memorySpaceId].blocks;
    for (std::size_t index = 0; index < blocks.size(); ++index) {
        const QEDIMemoryBlockEntry& block = blocks[index];
        // Comparing the distance from the start avoids computing start + size, which can overflow:
        // a block at 0xFFFFFFFFFFFFF000 of size 0x1000 would get an end of 0 and match no address.
        if (address.address >= block.start && address.address - block.start < block.size)
            return static_cast<uint32_t>(index);
    }
    return std::nullopt;
}

const QEDIImportedMemorySpace* QEDIBase::importedMemorySpace(uint32_t spaceIndex) const {
    const auto imported = importedMemorySpaces.find(spaceIndex);
    return imported == importedMemorySpaces.end() ? nullptr : &imported->second;
}

// Gives each space of `child` an index of its own after the spaces already known here. Only the
// child's pointer and its space index are kept, and descriptions are fetched anew on each listing,
// so the child must outlive this object's use of them. If the child refuses the query, nothing is
// changed.
void QEDIBase::importMemorySpaces(quorix::QEDI& child, uint32_t spaceCount, const std::string& prefix) {
    if (spaceCount == 0) return;
    std::vector<quorix::QEDIMemorySpaceInfo_t> spaces(spaceCount);
    uint32_t listed = 0;
    if (child.QEDIGetMemorySpaces(0, spaceCount, &listed, spaces.data()) != quorix::QEDI_RET_OK) return;
    // A child that reports more spaces than it was asked for must not create records beyond the
    // buffer's length.
    listed = std::min(listed, spaceCount);
    // Own spaces are looked up first and their indexes grow from 0, so all of them must be added
    // before the first import; a later one would take over an index already given to an imported
    // space.
    const uint32_t firstId = static_cast<uint32_t>(memorySpaces.size() + importedMemorySpaces.size());
    // The last value, the batch, counts the child's spaces from this one to its last. With two own
    // spaces and three listed, indexes 2, 3 and 4 lead to child spaces 0, 1 and 2 with batches 3,
    // 2 and 1.
    for (uint32_t k = 0; k < listed; ++k) importedMemorySpaces[firstId + k] = {prefix, k, &child, listed - k};
    targetFeatures.memorySpaceCount += listed;
}

quorix::QEDIReturn_t QEDIBase::QEDIGetMemorySpaces(uint32_t start, uint32_t count, uint32_t* outCount,
                                                   quorix::QEDIMemorySpaceInfo_t* spaces) {
    if (outCount == nullptr || spaces == nullptr) return quorix::QEDI_RET_INVALID_ARGUMENT;
    *outCount = 0;
    refreshCaches();
    uint32_t listed = 0;
    while (listed < count) {
        // The sum is made in 64 bits so that a start near the 32-bit limit cannot wrap round to
        // the own spaces at index 0.
        const uint64_t index = uint64_t{start} + listed;
        if (index < memorySpaces.size()) {
            describeOwnMemorySpace(memorySpaces[index], static_cast<uint32_t>(index), spaces[listed++]);
            continue;
        }
        const QEDIImportedMemorySpace* imported =
            index <= UINT32_MAX ? importedMemorySpace(static_cast<uint32_t>(index)) : nullptr;
        if (imported == nullptr) break;
        // One call fetches the rest of the child's run, as far as the caller's buffer has room.
        const uint32_t asked = std::min(imported->batch, count - listed);
        uint32_t answered = 0;
        // A child that fails or answers nothing ends the listing, but the spaces gathered so far
        // are still returned with an OK status. Stopping on zero also keeps the outer loop from
        // repeating the same call for ever.
        if (imported->owner->QEDIGetMemorySpaces(imported->childIndex, asked, &answered, spaces + listed) !=
                quorix::QEDI_RET_OK ||
            answered == 0)
            break;
        // The end is fixed before `listed` moves. If the child answered fewer than asked, the
        // outer loop goes on from the next index, which has its own record.
        for (const uint32_t end = listed + std::min(answered, asked); listed < end; ++listed) {
            quorix::QEDIMemorySpaceInfo_t& space = spaces[listed];
            // The child numbered the space from its own 0, so the id is replaced by the index
            // valid in this interface.
            space.memorySpaceId = start + listed;
            // The length is bounded by the field size, so a name that fills the field without a
            // terminator is not read past its end.
            const std::string name =
                imported->prefix + std::string(space.name, strnlen(space.name, quorix::kTextFieldSize));
            copyToField1024(space.name, name.c_str());
        }
    }
    *outCount = listed;
    return quorix::QEDI_RET_OK;
}

quorix::QEDIReturn_t QEDIBase::QEDIGetMemoryBlocks(uint32_t spaceId, uint32_t start, uint32_t count,
                                                   uint32_t* outCount,
                                                   quorix::QEDIMemoryBlockInfo_t* blocks) {
    if (outCount == nullptr || blocks == nullptr) return quorix::QEDI_RET_INVALID_ARGUMENT;
    *outCount = 0;
    refreshCaches();
    if (spaceId < memorySpaces.size()) {
        const std::vector<QEDIMemoryBlockEntry>& own = memorySpaces[spaceId].blocks;
        uint32_t listed = 0;
        for (uint64_t index = start; listed < count && index < own.size(); ++index)
            describeOwnMemoryBlock(own[index], static_cast<uint16_t>(index), blocks[listed++]);
        *outCount = listed;
        return quorix::QEDI_RET_OK;
    }
    const QEDIImportedMemorySpace* imported = importedMemorySpace(spaceId);
    // An unknown space is answered as one without blocks: OK and a count of 0.
    if (imported == nullptr) return quorix::QEDI_RET_OK;
    return imported->owner->QEDIGetMemoryBlocks(imported->childIndex, start, count, outCount, blocks);
}

quorix::QEDIAddress_t QEDIBase::QEDIMemMapAddress(const quorix::QEDIAddress_t* address) {
    quorix::QEDIAddress_t unmapped;
    unmapped.memorySpaceId = kUnmappedSpace;
    unmapped.address = kUnmappedAddress;
    if (address == nullptr) return unmapped;
    if (address->memorySpaceId >= memorySpaces.size()) {
        const QEDIImportedMemorySpace* imported = importedMemorySpace(address->memorySpaceId);
        if (imported == nullptr) return unmapped;
        const quorix::QEDIAddress_t inChild = imported->inChild(*address);
        quorix::QEDIAddress_t mapped = imported->owner->QEDIMemMapAddress(&inChild);
        // The child's number for the space is turned back into the one the debugger used. Any
        // other space it answers, including the unmapped marker, is passed on unchanged.
        if (mapped.memorySpaceId == imported->childIndex) mapped.memorySpaceId = address->memorySpaceId;
        return mapped;
    }
    const std::optional<uint32_t> blockIndex = findMemoryBlock(*address);
    if (!blockIndex) return unmapped;
    const QEDIMemorySpaceEntry& space = memorySpaces[address->memorySpaceId];
    const QEDIMemoryBlockEntry& block = space.blocks[*blockIndex];
    if (!block.mapAddress.isSet()) return unmapped;
    // Mapping concerns a single address, so the descriptor states one unit per access whatever
    // sizes the block lists.
    const QEDIMemoryAccessDescriptor descriptor{1, space.bytesPerUnit(), block.blockTag};
    quorix::QEDIAddress_t mapped = unmapped;
    // A non-zero result discards whatever the accessor may have written to `mapped`.
    if (block.mapAddress(*address, address->memorySpaceId, mapped, 0, descriptor) != 0) return unmapped;
    mapped.memorySpaceId = address->memorySpaceId;
    return mapped;
}

}  // namespace loom
