// The walk of a debugger's access over a RAM window, on storage stubs whose
// stretches and pointers the tests choose.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "peripherals/memory/ram_contents_walk.h"

namespace {

// A window of `bytes.size()` bytes whose contiguous storage ends at every
// multiple of `stretch`; `emptyAt` yields an empty stretch there and
// `nullAt` a null pointer.
struct StorageStub {
    // The stub returns pointers into this vector, so its size must not change during a walk.
    std::vector<uint8_t> bytes;
    uint64_t stretch;
    // Both fault addresses are compared for equality, not as ranges. They take effect only if the
    // walk asks for exactly that address, and UINT64_MAX leaves them switched off.
    uint64_t emptyAt = UINT64_MAX;
    uint64_t nullAt = UINT64_MAX;
    // The addresses asked for, in order, which shows how many stretches the walk needed.
    std::vector<uint64_t> asked;

    // The end is exclusive and lies at the next multiple of the stretch: address 56 with stretch
    // 16 gives (3 + 1) * 16 = 64. An address already on a multiple gets a full stretch.
    uint8_t* operator()(unsigned long address, unsigned long* end) {
        asked.push_back(address);
        *end = address == emptyAt ? address : (address / stretch + 1) * stretch;
        return address == nullAt ? nullptr : bytes.data() + address;
    }
};

// Reads `units` bytes at `offset` into values, which start as 0xEE.
AccessFuncResult readInto(std::vector<uint64_t>& values, StorageStub& storage, uint64_t windowSize,
                          uint64_t offset, uint32_t units) {
    values.assign(units, 0xEE);
    // Passed by reference wrapper so that the addresses land in the caller's stub and not in a
    // copy.
    return loom::periph::walkRamContents(windowSize, offset, units, std::ref(storage),
                                         [&values](const uint8_t* host, uint32_t first, uint32_t count) {
                                             // `first` counts units from the start of the access,
                                             // not from the stretch, so a later stretch continues
                                             // where the one before it stopped.
                                             for (uint32_t i = 0; i < count; ++i) values[first + i] = host[i];
                                         });
}

StorageStub countingStorage(uint64_t size, uint64_t stretch) {
    StorageStub storage{std::vector<uint8_t>(size), stretch, UINT64_MAX, UINT64_MAX, {}};
    // A byte holds its own address, so the expected values can be read as addresses. This holds up
    // to 256 bytes; the tests use 64 at most.
    for (uint64_t i = 0; i < size; ++i) storage.bytes[i] = static_cast<uint8_t>(i);
    return storage;
}

// Offset 120 modulo 64 is 56. Eight units reach the window end, and the other eight start again at
// 0 and fit in the stretch up to 16, so two requests are enough.
TEST(RamContentsWalk, CopiesStretchByStretchAndWrapsAtTheWindowEnd) {
    StorageStub storage = countingStorage(64, 16);
    std::vector<uint64_t> values;
    EXPECT_EQ(readInto(values, storage, 64, 64 + 56, 16), quorix::QEDI_RET_OK)
        << "offset taken modulo the size";
    EXPECT_EQ(values, (std::vector<uint64_t>{56, 57, 58, 59, 60, 61, 62, 63, 0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(storage.asked, (std::vector<uint64_t>{56, 0}));
}

// The storage offers 36 up to 64, but the window is 40 bytes long: four units come from 36 to 39
// and the last two from 0 and 1.
TEST(RamContentsWalk, StopsAtTheWindowEndEvenWhenTheStorageGoesOn) {
    StorageStub storage = countingStorage(64, 64);
    std::vector<uint64_t> values;
    EXPECT_EQ(readInto(values, storage, 40, 36, 6), quorix::QEDI_RET_OK);
    EXPECT_EQ(values, (std::vector<uint64_t>{36, 37, 38, 39, 0, 1}));
}

// With size zero there is no modulo and no wrap. The stretches of 8 still split the read at 32.
TEST(RamContentsWalk, SizeZeroKeepsTheOffsetWhole) {
    StorageStub storage = countingStorage(64, 8);
    std::vector<uint64_t> values;
    EXPECT_EQ(readInto(values, storage, 0, 30, 4), quorix::QEDI_RET_OK);
    EXPECT_EQ(values, (std::vector<uint64_t>{30, 31, 32, 33}));
}

// Starting at 12, four units fill the stretch up to 16, where the second request meets the fault.
// What was copied before stays in place, and the last four values keep their 0xEE. An empty
// stretch has to be an error because the walk could not advance past it.
TEST(RamContentsWalk, EmptyStretchOrNullStorageFailsLeavingTheRestUntouched) {
    const struct {
        const char* name;
        uint64_t emptyAt, nullAt;
    } faults[] = {{"empty stretch", 16, UINT64_MAX}, {"null pointer", UINT64_MAX, 16}};
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.name);
        StorageStub storage = countingStorage(64, 16);
        storage.emptyAt = fault.emptyAt;
        storage.nullAt = fault.nullAt;
        std::vector<uint64_t> values;
        EXPECT_NE(readInto(values, storage, 64, 12, 8), quorix::QEDI_RET_OK);
        EXPECT_EQ(values, (std::vector<uint64_t>{12, 13, 14, 15, 0xEE, 0xEE, 0xEE, 0xEE}));
    }
}

TEST(RamContentsWalk, NoUnitsSucceedWithoutAskingForStorage) {
    StorageStub storage = countingStorage(16, 16);
    // Address 0 would fail if it were requested, so success here also shows that the storage was
    // left alone.
    storage.nullAt = 0;
    std::vector<uint64_t> values;
    EXPECT_EQ(readInto(values, storage, 16, 0, 0), quorix::QEDI_RET_OK);
    EXPECT_TRUE(storage.asked.empty());
}

}  // namespace
