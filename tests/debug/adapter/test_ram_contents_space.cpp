// The memory space "ram_contents" of the RAM device's adapter, built on a
// stand-in RAM device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <vector>

#include "debug/adapter/generated_adapter.h"
#include "framework/component/loom_composer_component.h"

namespace {

// A RAM device of `size` bytes, sparse: bytes never written read as 0.
class FakeRamDevice : public LoomComposerComponent {
public:
    FakeRamDevice(const char* qualifiedName, uint64_t size)
        : LoomComposerComponent(qualifiedName, nullptr, {}, nullptr), size(size) {}

    // Each unit is one byte, placed in its own 64-bit slot of values. Looking up an address never
    // written inserts a zero entry, so reading also changes the map.
    AccessFuncResult readRamContents(uint32_t, uint32_t, uint64_t offset, uint32_t units, uint64_t* values,
                                     bool, const loom::QEDIMemoryAccessDescriptor&) {
        for (uint32_t i = 0; i < units; ++i) values[i] = bytes[wrap(offset + i)];
        return 0;
    }

    // Keeps only the low 8 bits of each value and wraps every unit separately, so a run past the
    // end continues at address 0.
    AccessFuncResult writeRamContents(uint32_t, uint32_t, uint64_t offset, uint32_t units,
                                      const uint64_t* values, bool, const loom::QEDIMemoryAccessDescriptor&) {
        for (uint32_t i = 0; i < units; ++i) bytes[wrap(offset + i)] = static_cast<uint8_t>(values[i]);
        return 0;
    }

    // With a size of 0x100, offset 0x105 becomes 5. A size of 0 leaves the offset as it is, since
    // the remainder by zero is undefined.
    uint64_t wrap(uint64_t offset) const { return size == 0 ? offset : offset % size; }

    const uint64_t size;
    std::map<uint64_t, uint8_t> bytes;
};

// Built as the RAM device's own adapter class builds its space.
class FakeRamDeviceAdapter
    : public loom::GeneratedAdapterOf<FakeRamDevice, loom::generatedAdapterRowIndex("RAMDevice")> {
public:
    // The access functions are bound to the device, so it has to outlive the adapter; the tests
    // declare it first for that reason.
    FakeRamDeviceAdapter(FakeRamDevice* device, loom::ComponentBase* systemComponent)
        : GeneratedAdapterOf(device, systemComponent) {
        // Passes the size in bytes, not the last address; the space and its block derive their
        // upper limit from it.
        addRamContentsSpace(device->size,
                            loom::QEDIMemReadMultiFunc::bind<&FakeRamDevice::readRamContents>(device),
                            loom::QEDIMemWriteMultiFunc::bind<&FakeRamDevice::writeRamContents>(device));
    }
};

// Offers room for two entries although one is expected, so a second space would show up in the
// count instead of being cut off.
quorix::QEDIMemorySpaceInfo_t onlySpaceOf(quorix::QEDI& adapter) {
    quorix::QEDIMemorySpaceInfo_t spaces[2];
    uint32_t count = 0;
    EXPECT_EQ(adapter.QEDIGetMemorySpaces(0, 2, &count, spaces), quorix::QEDI_RET_OK);
    EXPECT_EQ(count, 1u);
    return spaces[0];
}

// Also leaves room for a second entry, so that an extra block is noticed.
quorix::QEDIMemoryBlockInfo_t onlyBlockOf(quorix::QEDI& adapter) {
    quorix::QEDIMemoryBlockInfo_t blocks[2];
    uint32_t count = 0;
    EXPECT_EQ(adapter.QEDIGetMemoryBlocks(0, 0, 2, &count, blocks), quorix::QEDI_RET_OK);
    EXPECT_EQ(count, 1u);
    return blocks[0];
}

TEST(RamContentsSpace, OneByteSpaceWithOneReadWriteBlockOverTheWholeRam) {
    // This size needs 33 bits: cut to 32 bits it would become 0, and the highest address would no
    // longer come out as 0xFFFFFFFF.
    FakeRamDevice device("top:ram", 0x100000000);
    FakeRamDeviceAdapter adapter(&device, nullptr);

    const quorix::QEDIMemorySpaceInfo_t space = onlySpaceOf(adapter);
    EXPECT_STREQ(space.name, "ram_contents");
    EXPECT_STREQ(space.description, "RAM content (little-endian for access size > 1 byte)");
    EXPECT_EQ(space.memorySpaceId, 0u);
    EXPECT_EQ(space.bitsPerUnit, 8u);
    EXPECT_EQ(space.maxAddress, 0xFFFFFFFFu);
    EXPECT_EQ(space.blockCount, 1u);
    EXPECT_EQ(space.attributeA, 0u);
    EXPECT_EQ(space.attributeD, 1u);
    EXPECT_EQ(space.attributeE, 0u);
    EXPECT_EQ(space.valueB, 0u);
    EXPECT_EQ(space.valueC, 0u);

    const quorix::QEDIMemoryBlockInfo_t block = onlyBlockOf(adapter);
    EXPECT_STREQ(block.name, "ram_contents");
    EXPECT_STREQ(block.description, "ram_contents");
    EXPECT_EQ(block.blockId, 0u);
    EXPECT_EQ(block.parentId, 0xFFFFu);
    EXPECT_EQ(block.startAddress, 0u);
    EXPECT_EQ(block.endAddress, 0xFFFFFFFFu);
    EXPECT_EQ(block.cycles, 0u);
    EXPECT_EQ(block.accessMode, 2u);
    // Should kMaxAccessSizes exceed five, the remaining entries are zero and are compared too.
    const uint32_t sizes[quorix::kMaxAccessSizes] = {1, 2, 4, 8, 16};
    EXPECT_TRUE(std::equal(std::begin(sizes), std::end(sizes), std::begin(block.accessSizes)));
    EXPECT_EQ(block.attributeF, 0u);
    EXPECT_EQ(block.attributeG, 0u);
}

// Size 0x100 gives 0xFF and size 1 gives 0. Size 0 wraps around to the largest 64-bit value, so an
// empty RAM reports the full address range.
TEST(RamContentsSpace, MaximumAddressIsTheSizeLessOneUnsigned) {
    for (const auto& [size, maxAddress] : {std::pair<uint64_t, uint64_t>{0x100, 0xFF}, {1, 0}, {0, ~0ull}}) {
        FakeRamDevice device("top:ram", size);
        FakeRamDeviceAdapter adapter(&device, nullptr);
        EXPECT_EQ(onlySpaceOf(adapter).maxAddress, maxAddress) << size;
        EXPECT_EQ(onlyBlockOf(adapter).endAddress, maxAddress) << size;
    }
}

TEST(RamContentsSpace, ReadsAndWritesTheDeviceOneBytePerUnit) {
    FakeRamDevice device("top:ram", 0x100000000);
    // The bytes at 0x0F and 0x14 lie just outside the range read below, so a read shifted by one
    // address would return a wrong value.
    device.bytes = {{0x0F, 0x9F}, {0x10, 0xA1}, {0x11, 0xB2}, {0x12, 0xC3}, {0x13, 0xD4}, {0x14, 0xE5}};
    FakeRamDeviceAdapter adapter(&device, nullptr);

    // One access of 4 units: the byte at the lowest address comes first.
    uint8_t data[4] = {};
    uint32_t done = 0;
    const quorix::QEDIAddress_t at0x10{0, 0, 0x10};
    // Requests one access of four bytes. The count returned is in accesses, hence 1 and not 4.
    EXPECT_EQ(adapter.QEDIMemRead(&at0x10, 1, 4, data, &done, 0), quorix::QEDI_RET_OK);
    EXPECT_EQ(done, 1u);
    EXPECT_EQ(std::vector<uint8_t>(data, data + 4), (std::vector<uint8_t>{0xA1, 0xB2, 0xC3, 0xD4}));

    const uint8_t written[2] = {0x5A, 0x6B};
    const quorix::QEDIAddress_t at0x20{0, 0, 0x20};
    // The two bytes form one access and must land in address order: 0x5A at 0x20 and 0x6B at 0x21.
    EXPECT_EQ(adapter.QEDIMemWrite(&at0x20, 1, 2, written, &done, 0), quorix::QEDI_RET_OK);
    EXPECT_EQ(device.bytes[0x20], 0x5A);
    EXPECT_EQ(device.bytes[0x21], 0x6B);
}

TEST(RamContentsSpace, TargetFeaturesAreTheRamDevicesRow) {
    FakeRamDevice device("top:ram", 0x1000);
    FakeRamDeviceAdapter adapter(&device, nullptr);
    quorix::QEDITargetFeatures_t features;
    // A failure ends the test here, since the features would not be filled in for the checks that
    // follow.
    ASSERT_EQ(adapter.QEDIGetTargetFeatures(&features), quorix::QEDI_RET_OK);
    EXPECT_STREQ(features.featureName, "RAMDevice");
    EXPECT_EQ(features.memorySpaceCount, 1u);
    EXPECT_EQ(adapter.getInstanceName(), "ram");
}

}  // namespace
