// The memory space "ram_contents" of the RAM device's adapter, built on a
// stand-in RAM device.
#include <gtest/gtest.h>

#include <cstdint>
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

    AccessFuncResult readRamContents(uint32_t, uint32_t, uint64_t offset, uint32_t units, uint64_t* values,
                                     bool, const loom::QEDIMemoryAccessDescriptor&) {
        for (uint32_t i = 0; i < units; ++i) values[i] = bytes[wrap(offset + i)];
        return 0;
    }

    AccessFuncResult writeRamContents(uint32_t, uint32_t, uint64_t offset, uint32_t units,
                                      const uint64_t* values, bool, const loom::QEDIMemoryAccessDescriptor&) {
        for (uint32_t i = 0; i < units; ++i) bytes[wrap(offset + i)] = static_cast<uint8_t>(values[i]);
        return 0;
    }

    uint64_t wrap(uint64_t offset) const { return size == 0 ? offset : offset % size; }

    const uint64_t size;
    std::map<uint64_t, uint8_t> bytes;
};

// Built as the RAM device's own adapter class builds its space.
class FakeRamDeviceAdapter
    : public loom::GeneratedAdapterOf<FakeRamDevice, loom::generatedAdapterRowIndex("RAMDevice")> {
public:
    FakeRamDeviceAdapter(FakeRamDevice* device, loom::ComponentBase* systemComponent)
        : GeneratedAdapterOf(device, systemComponent) {
        addRamContentsSpace(device->size,
                            loom::QEDIMemReadMultiFunc::bind<&FakeRamDevice::readRamContents>(device),
                            loom::QEDIMemWriteMultiFunc::bind<&FakeRamDevice::writeRamContents>(device));
    }

    const std::vector<loom::QEDIMemorySpaceEntry>& spaces() const { return memorySpaces; }
};

TEST(RamContentsSpace, OneByteSpaceWithOneReadWriteBlockOverTheWholeRam) {
    FakeRamDevice device("top:ram", 0x100000000);
    FakeRamDeviceAdapter adapter(&device, nullptr);
    ASSERT_EQ(adapter.spaces().size(), 1u);
    const loom::QEDIMemorySpaceEntry& space = adapter.spaces()[0];
    EXPECT_EQ(space.name, "ram_contents");
    EXPECT_EQ(space.description, "RAM content (little-endian for access size > 1 byte)");
    EXPECT_EQ(space.spaceId, 0u);
    EXPECT_EQ(space.bitsPerUnit, 8u);
    EXPECT_EQ(space.maxAddress, 0xFFFFFFFFu);
    EXPECT_EQ(space.attributeA, 0u);
    EXPECT_EQ(space.attributeD, 1u);
    EXPECT_EQ(space.attributeE, 0u);
    EXPECT_EQ(space.valueB, 0u);
    EXPECT_EQ(space.valueC, 0u);

    ASSERT_EQ(space.blocks.size(), 1u);
    const loom::QEDIMemoryBlockEntry& block = space.blocks[0];
    EXPECT_EQ(block.name, "ram_contents");
    EXPECT_EQ(block.description, "ram_contents");
    EXPECT_EQ(block.parentId, 0xFFFFu);
    EXPECT_EQ(block.start, 0u);
    EXPECT_EQ(block.size, 0x100000000u);
    EXPECT_EQ(block.cycles, 0u);
    EXPECT_EQ(block.accessMode, 2u);
    EXPECT_EQ(block.accessSizes, (loom::QEDIMemoryAccessSizes{1, 2, 4, 8, 16}));
    EXPECT_EQ(block.attributeF, 0u);
    EXPECT_EQ(block.attributeG, 0u);
    EXPECT_EQ(block.blockTag, 0u);
    EXPECT_TRUE(block.readMulti.isSet());
    EXPECT_TRUE(block.writeMulti.isSet());
    EXPECT_FALSE(block.readSingle.isSet());
    EXPECT_FALSE(block.writeSingle.isSet());
    EXPECT_FALSE(block.mapAddress.isSet());
}

TEST(RamContentsSpace, MaximumAddressIsTheSizeLessOneUnsigned) {
    for (const auto& [size, maxAddress] : {std::pair<uint64_t, uint64_t>{0x100, 0xFF}, {1, 0}, {0, ~0ull}}) {
        FakeRamDevice device("top:ram", size);
        FakeRamDeviceAdapter adapter(&device, nullptr);
        EXPECT_EQ(adapter.spaces()[0].maxAddress, maxAddress) << size;
        EXPECT_EQ(adapter.spaces()[0].blocks[0].size, size);
    }
}

TEST(RamContentsSpace, AccessorsReachTheDeviceOneBytePerValue) {
    FakeRamDevice device("top:ram", 0x100000000);
    device.bytes = {{0x10, 0xA1}, {0x11, 0xB2}, {0x12, 0xC3}, {0x13, 0xD4}, {0x14, 0xE5}};
    FakeRamDeviceAdapter adapter(&device, nullptr);
    const loom::QEDIMemoryBlockEntry& block = adapter.spaces()[0].blocks[0];
    const loom::QEDIMemoryAccessDescriptor fourBytes{4, 1, 0};

    uint64_t values[4] = {};
    EXPECT_EQ(block.readMulti(0, 0, 0x10, 4, values, false, fourBytes), 0u);
    EXPECT_EQ(std::vector<uint64_t>(values, values + 4), (std::vector<uint64_t>{0xA1, 0xB2, 0xC3, 0xD4}));

    const uint64_t written[4] = {1, 2, 3, 4};
    EXPECT_EQ(block.writeMulti(0, 0, 0x20, 4, written, false, fourBytes), 0u);
    EXPECT_EQ(device.bytes[0x20], 1u);
    EXPECT_EQ(device.bytes[0x23], 4u);
}

TEST(RamContentsSpace, TargetFeaturesAreTheRamDevicesRow) {
    FakeRamDevice device("top:ram", 0x1000);
    FakeRamDeviceAdapter adapter(&device, nullptr);
    quorix::QEDITargetFeatures_t features;
    ASSERT_EQ(adapter.QEDIGetTargetFeatures(&features), quorix::QEDI_RET_OK);
    EXPECT_STREQ(features.featureName, "RAMDevice");
    EXPECT_EQ(features.memorySpaceCount, 1u);
    EXPECT_EQ(adapter.getInstanceName(), "ram");
}

}  // namespace
