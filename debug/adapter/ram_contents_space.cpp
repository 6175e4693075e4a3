// The memory space of the RAM device's adapter.
#include "debug/adapter/generated_adapter.h"

namespace loom {

namespace {

constexpr const char kRamContentsName[] = "ram_contents";
constexpr uint32_t kRamContentsSpaceId = 0;
constexpr QEDIMemoryAccessSizes kRamContentsAccessSizes = {1, 2, 4, 8, 16};

}  // namespace

void GeneratedAdapter::addRamContentsSpace(uint64_t size, QEDIMemReadMultiFunc readMulti,
                                           QEDIMemWriteMultiFunc writeMulti) {
    AddMemorySpace(kRamContentsName, "RAM content (little-endian for access size > 1 byte)",
                   kRamContentsSpaceId,
                   /*bitsPerUnit=*/8, /*maxAddress=*/size - 1, /*attributeA=*/0, /*attributeD=*/1,
                   /*attributeE=*/0, /*valueB=*/0, /*valueC=*/0);
    QEDIMemoryBlockEntry* block = AddMemoryBlock(
        kRamContentsSpaceId, kRamContentsName, kRamContentsName, quorix::kNoParentBlock, /*start=*/0, size,
        /*cycles=*/0, quorix::QEDI_MEM_READ_WRITE, kRamContentsAccessSizes, /*blockTag=*/0, /*attributeF=*/0,
        /*attributeG=*/0);
    block->writeMulti = writeMulti;
    block->readMulti = readMulti;
}

}  // namespace loom
