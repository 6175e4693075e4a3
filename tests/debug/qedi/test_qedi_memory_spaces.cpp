// Memory spaces and blocks as a component declares them and a debugger lists
// them, address mapping, and the spaces taken over from subcomponents with
// their full-length prefixes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/debug/qedi/memory_fixture.h"

namespace {

using memtest::memAddress;
using Names = std::vector<std::string>;

// "name=id" of the spaces listed from `start`.
Names spaceEntries(quorix::QEDI& qedi, uint32_t start, uint32_t count) {
    // There is room for eight records, so callers must not ask for a count above eight.
    std::vector<quorix::QEDIMemorySpaceInfo_t> spaces(8);
    uint32_t listed = 99;
    EXPECT_EQ(qedi.QEDIGetMemorySpaces(start, count, &listed, spaces.data()), quorix::QEDI_RET_OK);
    Names entries;
    for (uint32_t i = 0; i < listed; ++i)
        entries.push_back(std::string(spaces[i].name) + "=" + std::to_string(spaces[i].memorySpaceId));
    return entries;
}

// The space is given by its index in the list, not by the id the component chose. A space that
// does not exist still answers QEDI_RET_OK, with no blocks, so the helper returns an empty list
// for it.
Names blockNames(quorix::QEDI& qedi, uint32_t spaceIndex, uint32_t start = 0, uint32_t count = 8) {
    std::vector<quorix::QEDIMemoryBlockInfo_t> blocks(8);
    uint32_t listed = 99;
    EXPECT_EQ(qedi.QEDIGetMemoryBlocks(spaceIndex, start, count, &listed, blocks.data()),
              quorix::QEDI_RET_OK);
    Names names;
    for (uint32_t i = 0; i < listed; ++i) names.emplace_back(blocks[i].name);
    return names;
}

TEST(QEDIMemorySpaces, ASpaceIdIsTakenOnce) {
    memtest::MemoryInterface qedi("top.ram");
    memtest::TestMemory memory(qedi);
    testing::internal::CaptureStderr();
    // The id is the one TestMemory has already used for "mem". The call is expected to report this
    // on stderr and to leave the list of spaces as it was, which the later listing with only
    // "mem=0" confirms.
    qedi.AddMemorySpace("again", "", memtest::kSpaceId, 16, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "QEDIBase::AddMemorySpace(): a memory space with id 7 already exists\n");
    EXPECT_EQ(qedi.AddMemoryBlock(8, "lost", "", 0, 0, 1, 0, 2, {}, 0, 0, 0), nullptr)
        << "no space with id 8";
    // The same call as above but with a known id returns a block. It is listed after the two
    // blocks TestMemory declared, so blocks keep the order in which they were added.
    ASSERT_NE(qedi.AddMemoryBlock(memtest::kSpaceId, "third", "", 0, 0x300, 1, 0, 2, {}, 0, 0, 0), nullptr);
    EXPECT_EQ(spaceEntries(qedi, 0, 8), Names{"mem=0"});
    EXPECT_EQ(blockNames(qedi, 0), (Names{"multi", "single", "third"}));
}

TEST(QEDIMemorySpaces, ListsSpacesAndBlocksWithTheirRecords) {
    memtest::MemoryInterface qedi("top.ram");
    memtest::TestMemory memory(qedi);
    // Declared with id 3 but second in order, so the debugger sees it as space 1. It gets no
    // blocks, which the block listings below make use of.
    qedi.AddMemorySpace("io", "registers", 3, 32, 0xFF, 0, 0, 0, 0, 0);

    quorix::QEDIMemorySpaceInfo_t spaces[3];
    uint32_t listed = 0;
    ASSERT_EQ(qedi.QEDIGetMemorySpaces(0, 3, &listed, spaces), quorix::QEDI_RET_OK);
    ASSERT_EQ(listed, 2u);
    const quorix::QEDIMemorySpaceInfo_t& mem = spaces[0];
    EXPECT_STREQ(mem.name, "mem");
    EXPECT_STREQ(mem.description, "mem contents");
    EXPECT_EQ(mem.memorySpaceId, 0u) << "the index, not the id the component chose";
    EXPECT_EQ(mem.bitsPerUnit, 8u);
    EXPECT_EQ(mem.maxAddress, 0xFFFu);
    EXPECT_EQ(mem.blockCount, 2u);
    EXPECT_EQ(mem.attributeA, 1u);
    EXPECT_EQ(mem.attributeD, 2u);
    EXPECT_EQ(mem.attributeE, 3u);
    EXPECT_EQ(mem.valueB, 4u);
    EXPECT_EQ(mem.valueC, 5u);
    EXPECT_EQ(spaces[1].memorySpaceId, 1u);
    // A window that starts later does not renumber its entries: "io" keeps index 1 although it is
    // the first record returned.
    EXPECT_EQ(spaceEntries(qedi, 1, 8), Names{"io=1"});
    EXPECT_EQ(spaceEntries(qedi, 0, 1), Names{"mem=0"});
    // A start equal to the number of spaces is not an error. The call succeeds and lists nothing.
    EXPECT_EQ(spaceEntries(qedi, 2, 8), Names{});

    quorix::QEDIMemoryBlockInfo_t blocks[2];
    ASSERT_EQ(qedi.QEDIGetMemoryBlocks(0, 0, 2, &listed, blocks), quorix::QEDI_RET_OK);
    ASSERT_EQ(listed, 2u);
    const quorix::QEDIMemoryBlockInfo_t& multi = blocks[0];
    EXPECT_STREQ(multi.name, "multi");
    EXPECT_STREQ(multi.description, "many units");
    EXPECT_EQ(multi.blockId, 0u);
    EXPECT_EQ(multi.parentId, 0xFFFFu);
    EXPECT_EQ(multi.startAddress, 0x100u);
    EXPECT_EQ(multi.endAddress, 0x13Fu);
    EXPECT_EQ(multi.cycles, 2u);
    EXPECT_EQ(multi.accessMode, quorix::QEDI_MEM_READ_WRITE);
    // The whole array is compared. Should kMaxAccessSizes exceed the five sizes given here, the
    // remaining elements are zero and must be zero in the record too.
    const uint32_t sizes[quorix::kMaxAccessSizes] = {1, 2, 4, 8, 16};
    EXPECT_TRUE(std::equal(std::begin(sizes), std::end(sizes), multi.accessSizes));
    EXPECT_EQ(multi.attributeF, 6u);
    EXPECT_EQ(multi.attributeG, 7u);
    EXPECT_EQ(blocks[1].blockId, 1u);
    EXPECT_EQ(blockNames(qedi, 0, 1), Names{"single"});
    EXPECT_EQ(blockNames(qedi, 0, 0, 1), Names{"multi"});
    EXPECT_EQ(blockNames(qedi, 0, 2), Names{});
    // "io" exists but has no blocks, and its answer is the same as that for the missing space 2
    // below. A caller can't tell the two apart from this call.
    EXPECT_EQ(blockNames(qedi, 1), Names{});
    EXPECT_EQ(blockNames(qedi, 2), Names{}) << "no such space";

    EXPECT_EQ(qedi.QEDIGetMemorySpaces(0, 1, nullptr, spaces), quorix::QEDI_RET_INVALID_ARGUMENT);
    EXPECT_EQ(qedi.QEDIGetMemoryBlocks(0, 0, 1, &listed, nullptr), quorix::QEDI_RET_INVALID_ARGUMENT);
}

// Maps every address 0x1000 up, answering `answer`.
struct Mapper {
    // Zero lets the mapping count as done. The test sets it to 1 to see a failed mapping
    // discarded, although map() has filled in the result by then.
    AccessFuncResult answer = 0;
    uint32_t spaceSeen = 99;
    loom::QEDIMemoryAccessDescriptor descriptorSeen;

    AccessFuncResult map(const quorix::QEDIAddress_t& address, uint32_t spaceIndex,
                         quorix::QEDIAddress_t& result, uint32_t,
                         const loom::QEDIMemoryAccessDescriptor& descriptor) {
        spaceSeen = spaceIndex;
        descriptorSeen = descriptor;
        result.location = address.location;
        // Deliberately no index of any space in these tests. The interface has to replace it with
        // the index the debugger used, which is 0 in the direct test and 3 through the parent.
        result.memorySpaceId = 42;
        result.address = address.address + 0x1000;
        return answer;
    }
};

TEST(QEDIMemorySpaces, MapsAnAddressThroughItsBlock) {
    memtest::MemoryInterface qedi("top.ram");
    // The second argument is the unit width in bits. The 16 given here comes back as two bytes per
    // unit in the descriptor.
    memtest::TestMemory memory(qedi, 16);
    Mapper mapper;
    // Only the first block, "multi", gets a mapping function. The second block stays without one
    // and serves as an unmappable case below.
    qedi.block(0, 0).mapAddress = loom::QEDIMemMapAddressFunc::bind<&Mapper::map>(&mapper);

    const quorix::QEDIAddress_t at = memAddress(0, 0x104);
    const quorix::QEDIAddress_t mapped = qedi.QEDIMemMapAddress(&at);
    EXPECT_EQ(mapped.location, 0x5Au);
    EXPECT_EQ(mapped.memorySpaceId, 0u) << "the space's index";
    EXPECT_EQ(mapped.address, 0x1104u);
    EXPECT_EQ(mapper.spaceSeen, 0u);
    EXPECT_EQ(mapper.descriptorSeen.bytesPerUnit, 2u);
    EXPECT_EQ(mapper.descriptorSeen.blockTag, memtest::kMultiStart);

    // Three different reasons for having no mapping: 0x200 is in a block without a mapping
    // function, 0x180 is in no block at all, and space 1 does not exist. Each gives the same
    // answer, location 0 with space and address all ones.
    const quorix::QEDIAddress_t unmappable[] = {memAddress(0, 0x200), memAddress(0, 0x180),
                                                memAddress(1, 0x104)};
    for (const quorix::QEDIAddress_t& address : unmappable) {
        SCOPED_TRACE(address.address);
        const quorix::QEDIAddress_t none = qedi.QEDIMemMapAddress(&address);
        EXPECT_EQ(none.location, 0u);
        EXPECT_EQ(none.memorySpaceId, 0xFFFFFFFFu);
        EXPECT_EQ(none.address, 0xFFFFFFFFFFFFFFFFu);
    }
    EXPECT_EQ(qedi.QEDIMemMapAddress(nullptr).memorySpaceId, 0xFFFFFFFFu);
    mapper.answer = 1;
    EXPECT_EQ(qedi.QEDIMemMapAddress(&at).memorySpaceId, 0xFFFFFFFFu) << "a failed mapping maps nowhere";
}

// "top.cluster" with its own space "local" and the subcomponents cpu0 (spaces
// "mem" and "io") and cpu1 (a space "mem" of 16-bit units).
class QEDIMemoryImport : public testing::Test {
protected:
    // The members below are all constructed before this body runs, so the memories have already
    // declared their spaces. "io" is added to cpu0 before the subcomponents are joined to the
    // parent, and cpu0 is joined before cpu1, which fixes the numbering the tests expect.
    QEDIMemoryImport() {
        cpu0.AddMemorySpace("io", "registers", 9, 32, 0xFF, 0, 0, 0, 0, 0);
        parent.addSubcomponentInterface(&cpu0, "cpu0");
        parent.addSubcomponentInterface(&cpu1, "cpu1");
        parent.buildRegisterMap(nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0);
        parent.requestSubcomponentRegisters();
    }

    // Each interface comes before the memory that refers to it, and the parent comes before its
    // subcomponents. Keep this order, since members are constructed from top to bottom.
    memtest::MemoryInterface parent{"top.cluster"};
    memtest::TestMemory local{parent, 8, "local"};
    memtest::MemoryInterface cpu0{"top.cluster.cpu0"};
    memtest::TestMemory cpu0Memory{cpu0};
    memtest::MemoryInterface cpu1{"top.cluster.cpu1"};
    memtest::TestMemory cpu1Memory{cpu1, 16};
};

TEST_F(QEDIMemoryImport, NumbersTheSubcomponentsSpacesOnWithFullPrefixes) {
    // The parent's own space comes first, then those of cpu0 and cpu1 in the order they were
    // joined. The index runs on across them, so cpu1's first space, 0 in its own interface,
    // becomes 3 here. The prefix leaves out the leading "top".
    EXPECT_EQ(spaceEntries(parent, 0, 8),
              (Names{"local=0", "cluster.cpu0.mem=1", "cluster.cpu0.io=2", "cluster.cpu1.mem=3"}));
    EXPECT_EQ(parent.memorySpaceCount(), 4u);
    EXPECT_EQ(spaceEntries(parent, 1, 1), Names{"cluster.cpu0.mem=1"}) << "a batch cut by the count";
    // This window starts inside cpu0's spaces and runs on into those of cpu1.
    EXPECT_EQ(spaceEntries(parent, 2, 8), (Names{"cluster.cpu0.io=2", "cluster.cpu1.mem=3"}));
    EXPECT_EQ(spaceEntries(parent, 4, 8), Names{});

    quorix::QEDIMemorySpaceInfo_t space;
    uint32_t listed = 0;
    ASSERT_EQ(parent.QEDIGetMemorySpaces(3, 1, &listed, &space), quorix::QEDI_RET_OK);
    EXPECT_EQ(space.bitsPerUnit, 16u);
    EXPECT_STREQ(space.description, "mem contents");

    EXPECT_EQ(blockNames(parent, 3), (Names{"multi", "single"}));
    EXPECT_EQ(blockNames(parent, 3, 1), Names{"single"});
    EXPECT_EQ(blockNames(parent, 2), Names{});
}

TEST_F(QEDIMemoryImport, ForwardsAccessesAndMappingToTheSubcomponent) {
    // The result is not needed. The call makes sure that the spaces have been listed before their
    // indices are used, as a debugger would do.
    spaceEntries(parent, 0, 8);
    cpu1Memory.cells[0x102] = 0xBEEF;
    const quorix::QEDIAddress_t inCpu1 = memAddress(3, 0x102);
    uint16_t value = 0;
    uint32_t done = 0;
    // One unit of two bytes is read, and the counter reports units, so done is 1 and not 2.
    ASSERT_EQ(parent.QEDIMemRead(&inCpu1, 1, 2, &value, &done, 0), quorix::QEDI_RET_OK);
    EXPECT_EQ(value, 0xBEEF);
    EXPECT_EQ(done, 1u);
    // The memory sees cpu1's own numbers: its space id 7 instead of the parent's index 3, and the
    // offset 0x102 - 0x100 = 2 within the block.
    EXPECT_EQ(cpu1Memory.ownJournal, Names{"readMulti(7,0,2,1,1,2)"});

    const uint8_t byte = 0x42;
    // Address 0x201 lies outside "multi", so this write also shows that the second block is
    // reached through the parent.
    const quorix::QEDIAddress_t inCpu0 = memAddress(1, 0x201);
    ASSERT_EQ(parent.QEDIMemWrite(&inCpu0, 1, 1, &byte, &done, 1), quorix::QEDI_RET_OK);
    EXPECT_EQ(cpu0Memory.cells[0x201], 0x42u);

    // Index 2 is cpu0's "io", which has no blocks, and index 4 is one past the last space. Both
    // accesses are refused with QEDI_RET_BAD_VALUE.
    const quorix::QEDIAddress_t noBlock = memAddress(2, 0);
    EXPECT_EQ(parent.QEDIMemRead(&noBlock, 1, 4, &value, &done, 0), quorix::QEDI_RET_BAD_VALUE);
    const quorix::QEDIAddress_t beyond = memAddress(4, 0x100);
    EXPECT_EQ(parent.QEDIMemRead(&beyond, 1, 1, &value, &done, 0), quorix::QEDI_RET_BAD_VALUE);

    Mapper mapper;
    // Bound only after the parent has listed the spaces, and still used by the call below. The
    // index is translated twice: 3 becomes 0 on the way to cpu1, and the 42 that the mapper sets
    // becomes 3 on the way back.
    cpu1.block(0, 0).mapAddress = loom::QEDIMemMapAddressFunc::bind<&Mapper::map>(&mapper);
    const quorix::QEDIAddress_t mapped = parent.QEDIMemMapAddress(&inCpu1);
    EXPECT_EQ(mapper.spaceSeen, 0u) << "cpu1's own index";
    EXPECT_EQ(mapped.memorySpaceId, 3u) << "the index the debugger knows";
    EXPECT_EQ(mapped.address, 0x1102u);
}

}  // namespace
