// A debug interface taking over its subcomponents' registers: group names
// with their prefixes, renumbered ids, and reads, writes and sub-registers
// forwarded to the subcomponent.
#include <gtest/gtest.h>

#include "tests/debug/qedi/register_table_fixture.h"

namespace {

using regtest::mapEntries;
using regtest::registerEntry;
using regtest::valueRecord;
using regtest::variableAccess;
using Names = std::vector<std::string>;
using Ids = std::vector<uint32_t>;

// A subcomponent with group "Core": R0, the compound CTRL and its fields EN and MODE.
struct Subcomponent {
    // In its own interface the ids are R0 0, CTRL 1, EN 2 and MODE 3. The fields name CTRL by its
    // number, 1, which here equals its id.
    explicit Subcomponent(const std::string& name, uint32_t r0Value) : r0(r0Value), qedi(name) {
        qedi.AddRegister(registerEntry("R0", "Core", 0, 32), variableAccess(&r0));
        qedi.AddRegister(registerEntry("CTRL", "Core", 1, 32), variableAccess(&ctrl));
        qedi.addRegisterField("EN", 1, 1, 0, "", 0, 0, nullptr, 0, nullptr);
        qedi.addRegisterField("MODE", 1, 2, 0, "", 4, 0, nullptr, 0, nullptr);
    }
    uint32_t r0;
    uint32_t ctrl = 0;
    regtest::WatchedInterface qedi;
};

// "top.cluster" with its own register P and the subcomponents cpu0 and cpu1.
class QEDIRegisterImport : public testing::Test {
protected:
    // The order here settles the ids after an import: P keeps 0, cpu0 gets 1 to 4 and cpu1 gets 5
    // to 8. Adding a child does not import its registers yet; the tests call
    // importSubcomponentMaps for that.
    QEDIRegisterImport() {
        parent.AddRegister(registerEntry("P", "Default", 0, 32), variableAccess(&own));
        parent.addChild(&cpu0.qedi, "cpu0");
        parent.addChild(&cpu1.qedi, "cpu1");
    }
    uint32_t own = 0x99;
    // The parent is given pointers to both subcomponents' interfaces, so they are declared before
    // it and outlive it.
    Subcomponent cpu0{"top.cluster.cpu0", 0x100};
    Subcomponent cpu1{"top.cluster.cpu1", 0x200};
    regtest::WatchedInterface parent{"top.cluster"};
};

// The second import must add nothing: there are still 3 groups and 9 registers.
TEST_F(QEDIRegisterImport, NamesGroupsAfterTheirSubcomponentAndRenumbersRegisters) {
    parent.importSubcomponentMaps();
    parent.importSubcomponentMaps();
    EXPECT_EQ(parent.groupCount(), 3u);
    EXPECT_EQ(regtest::groupNames(parent), (Names{"Default", "cpu0.Core", "cpu1.Core"}));
    EXPECT_EQ(regtest::groupNames(parent, 2, 1), (Names{"cpu1.Core"}));
    EXPECT_EQ(regtest::groupNames(parent, 0, 2), (Names{"Default", "cpu0.Core"}));

    quorix::QEDIRegisterGroup_t group;
    uint32_t listed = 0;
    ASSERT_EQ(parent.QEDIGetRegisterGroups(2, 1, &listed, &group), quorix::QEDI_RET_OK);
    EXPECT_EQ(group.groupId, 2u);
    EXPECT_STREQ(group.description, "cpu1.Core");
    EXPECT_EQ(group.registerCount, 4u);

    EXPECT_EQ(mapEntries(parent, 1), (Names{"R0=1", "CTRL=2", "EN=3", "MODE=4"}));
    // Five entries are asked for from position 2 of a group of four, so the list ends early with
    // the two that are left.
    EXPECT_EQ(mapEntries(parent, 2, 2, 5), (Names{"EN=7", "MODE=8"}));
    EXPECT_EQ(mapEntries(parent, 3), Names{});
    // The id 0xFFFFFFFF lists the registers of all groups as one run, so positions 3 to 5 cross
    // from cpu0 into cpu1.
    EXPECT_EQ(mapEntries(parent, 0xFFFFFFFFu, 3, 3), (Names{"EN=3", "MODE=4", "R0=5"}));
    EXPECT_EQ(mapEntries(parent, 0xFFFFFFFFu).size(), 9u);
}

TEST_F(QEDIRegisterImport, ForwardsReadsAndWritesInBatchesPerSubcomponent) {
    cpu0.ctrl = 0x31;
    parent.importSubcomponentMaps();
    // Ids 1 and 2 belong to cpu0 as its 0 and 1, id 5 is R0 of cpu1, and id 0 is the parent's own
    // register. The count has to add up over all of them.
    quorix::QEDIRegisterValue_t values[] = {valueRecord(1), valueRecord(2), valueRecord(5), valueRecord(0)};
    uint32_t done = 0;
    ASSERT_EQ(parent.QEDIRegisterRead(4, values, &done, 0), quorix::QEDI_RET_OK);
    EXPECT_EQ(done, 4u);
    const uint32_t ids[] = {1, 2, 5, 0};
    const uint64_t expected[] = {0x100, 0x31, 0x200, 0x99};
    for (int i = 0; i < 4; ++i) {
        // The subcomponents know these registers under other ids, so the caller's ids must be back
        // in the records afterwards.
        EXPECT_EQ(values[i].registerId, ids[i]);
        EXPECT_EQ(regtest::chunkWords(values[i])[0], expected[i]);
    }

    const quorix::QEDIRegisterValue_t writes[] = {valueRecord(2, 0, 7), valueRecord(6, 0, 8)};
    ASSERT_EQ(parent.QEDIRegisterWrite(2, writes, &done, 0), quorix::QEDI_RET_OK);
    EXPECT_EQ(done, 2u);
    EXPECT_EQ(cpu0.ctrl, 7u);
    EXPECT_EQ(cpu1.ctrl, 8u);
}

// CTRL of cpu0 has sub-registers 2 and 3 there, which become 3 and 4 with the shift of 1. For cpu1
// the shift is 5, giving 7 and 8, and starting at position 1 leaves 8. Id 9 is one past the last
// register.
TEST_F(QEDIRegisterImport, ForwardsSubRegistersWithTheirIdsShifted) {
    parent.importSubcomponentMaps();
    EXPECT_EQ(regtest::subRegisters(parent, 2), (Ids{3, 4}));
    EXPECT_EQ(regtest::subRegisters(parent, 6, 1), (Ids{8}));
    EXPECT_EQ(regtest::subRegisters(parent, 9), Ids{});
}

TEST_F(QEDIRegisterImport, ImportedIdsEndRequestsUntilTheImportAndBeyondIt) {
    for (bool imported : {false, true}) {
        SCOPED_TRACE(imported);
        if (imported) {
            parent.importSubcomponentMaps();
        }
        // Before the import the parent has id 0 alone, so 1 is the first unknown id; afterwards
        // ids 0 to 8 exist and 9 is the first unknown one.
        const uint32_t unknown = imported ? 9 : 1;
        quorix::QEDIRegisterValue_t values[] = {valueRecord(0), valueRecord(unknown), valueRecord(0)};
        uint32_t done = 0;
        EXPECT_EQ(parent.QEDIRegisterRead(3, values, &done, 0), quorix::QEDI_RET_OK);
        EXPECT_EQ(done, 1u);
        EXPECT_EQ(parent.QEDIRegisterWrite(3, values, &done, 0), quorix::QEDI_RET_OK);
        EXPECT_EQ(done, 1u);
        EXPECT_EQ(regtest::subRegisters(parent, unknown), Ids{});
    }
}

// This parent has a single child and no registers of its own, so the group name gets no prefix and
// the ids stay the same as in the child.
TEST(QEDIRegisterImportOfOne, GroupsKeepTheirOwnNames) {
    Subcomponent cpu("top.cpu", 1);
    regtest::WatchedInterface parent("top");
    parent.addChild(&cpu.qedi, "cpu");
    parent.importSubcomponentMaps();
    EXPECT_EQ(regtest::groupNames(parent), Names{"Core"});
    EXPECT_EQ(mapEntries(parent, 0), (Names{"R0=0", "CTRL=1", "EN=2", "MODE=3"}));
    EXPECT_EQ(regtest::readWords(parent, 0)[0], 1u);
}

}  // namespace
