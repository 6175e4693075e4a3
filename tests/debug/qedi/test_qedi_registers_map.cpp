// Building a debug interface's register map and listing it: groups, compound
// registers, default accessors and their messages.
#include <gtest/gtest.h>

#include <functional>

#include "tests/debug/qedi/register_table_fixture.h"

namespace {

using regtest::mapEntries;
using regtest::registerEntry;
using regtest::variableAccess;
using Names = std::vector<std::string>;

// Builds register maps in debug interfaces through AddRegister, addRegisterField and
// buildRegisterMap, then reads them back through the listing calls or the regtest helpers.
// Register ids follow the order in which registers are added and group ids the order in which
// group names first appear, both from 0, so the order of the adding calls fixes the numbers
// expected afterwards. Tests about registers without usable accessors capture stdout or stderr
// around the call, because the message text or its stream is part of what they check.
TEST(QEDIRegisterGroups, GroupTextsAreSplitAtCommasAndTrimmed) {
    struct Case {
        const char* groups;
        Names expected;
    };
    // The second text splits at its three commas into four pieces. Trimming blanks and tabs leaves
    // "Default", "Status" and two empty pieces, and the empty ones must not become groups.
    const Case cases[] = {
        {"Default", {"Default"}},
        {"  Default \t,  Status  , , ", {"Default", "Status"}},
        {" , ,", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.groups);
        regtest::WatchedInterface qedi("top.uart");
        // Adding succeeds even when the text yields no group at all, as in the third case, so a
        // register may belong to no group.
        ASSERT_TRUE(qedi.AddRegister(registerEntry("R", c.groups, 0, 32), {}));
        EXPECT_EQ(regtest::groupNames(qedi), c.expected);
        EXPECT_EQ(qedi.groupCount(), c.expected.size());
    }
}

TEST(QEDIRegisterGroups, GroupsCountTheirRegistersAndTakeTheFirstEntrysFlag) {
    regtest::WatchedInterface qedi("top.uart");
    loom::QEDIRegisterTableEntry first = registerEntry("A", "Default", 0, 32);
    first.groupPropertiesFlag = 3;
    // B names the groups in the opposite order. "Default" already exists as group 0 from A, so
    // only "Status" is new and becomes group 1. The flags 3 and 9 differ to show which entry a
    // group took its flag from.
    loom::QEDIRegisterTableEntry second = registerEntry("B", "Status, Default", 1, 32);
    second.groupPropertiesFlag = 9;
    qedi.AddRegister(first, {});
    qedi.AddRegister(second, {});

    quorix::QEDIRegisterGroup_t groups[2];
    uint32_t listed = 0;
    ASSERT_EQ(qedi.QEDIGetRegisterGroups(0, 2, &listed, groups), quorix::QEDI_RET_OK);
    ASSERT_EQ(listed, 2u);
    EXPECT_EQ(groups[0].groupId, 0u);
    EXPECT_STREQ(groups[0].name, "Default");
    EXPECT_STREQ(groups[0].description, "Default");
    // A and B both name "Default", giving 2, while "Status" below is named by B alone, giving 1.
    EXPECT_EQ(groups[0].registerCount, 2u);
    // B also names this group but comes second, so its 9 must not replace A's 3. "Status" is
    // created by B and therefore carries the 9.
    EXPECT_EQ(groups[0].propertiesFlag, 3);
    EXPECT_EQ(groups[1].groupId, 1u);
    EXPECT_STREQ(groups[1].name, "Status");
    EXPECT_EQ(groups[1].registerCount, 1u);
    EXPECT_EQ(groups[1].propertiesFlag, 9);
}

TEST(QEDIRegisterGroups, CopiesLeaveTheRecordsPaddingAlone) {
    regtest::WatchedInterface qedi("top.uart");
    qedi.AddRegister(registerEntry("A", "Default", 0, 32), {});
    quorix::QEDIRegisterGroup_t group;
    // The fill makes untouched bytes recognisable after the call. Casting to void* states that
    // overwriting the object's raw bytes is intended.
    std::memset(static_cast<void*>(&group), 0xAB, sizeof group);
    uint32_t listed = 0;
    ASSERT_EQ(qedi.QEDIGetRegisterGroups(0, 1, &listed, &group), quorix::QEDI_RET_OK);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&group);
    // Bytes from kRegisterGroupFieldBytes on lie behind the fields. Copying a whole record with
    // memcpy would overwrite them as well, so the listing has to write the fields only.
    for (std::size_t i = quorix::kRegisterGroupFieldBytes; i < sizeof group; ++i) {
        EXPECT_EQ(bytes[i], 0xAB) << "byte " << i;
    }
}

// Registers A (Default), B (Default, Status), C (Status).
class QEDIRegisterListing : public testing::Test {
protected:
    // The adding order gives A, B and C the ids 0, 1 and 2, and makes "Default" group 0 and
    // "Status" group 1. The expected values in the tests using this fixture depend on that order.
    QEDIRegisterListing() {
        qedi.AddRegister(registerEntry("A", "Default", 0, 32), {});
        qedi.AddRegister(registerEntry("B", "Default,Status", 1, 32), {});
        qedi.AddRegister(registerEntry("C", "Status", 2, 32), {});
    }
    regtest::WatchedInterface qedi{"top.uart"};
};

TEST_F(QEDIRegisterListing, ListsWindowsWithoutWrappingAround) {
    struct Case {
        uint32_t groupId, start, count;
        Names expected;
    };
    // Group id 0xFFFFFFFF lists the groups one after the other, so B shows up once per group: A,
    // B, B, C. A window from 1 with count 2 therefore gives B twice. A start of 0xFFFFFFFF plus a
    // count of 2 is 1 in 32-bit arithmetic, so a bound computed by that sum would be wrong; the
    // result has to be empty. Group 2 does not exist and lists nothing.
    const Case cases[] = {
        {0, 0, 10, {"A=0", "B=1"}},
        {1, 1, 10, {"C=2"}},
        {1, 0, 1, {"B=1"}},
        {0, 2, 10, {}},
        {0, 0xFFFFFFFFu, 2, {}},
        {2, 0, 10, {}},
        {0xFFFFFFFFu, 0, 10, {"A=0", "B=1", "B=1", "C=2"}},
        {0xFFFFFFFFu, 1, 2, {"B=1", "B=1"}},
        {0xFFFFFFFFu, 3, 0xFFFFFFFFu, {"C=2"}},
        {0xFFFFFFFFu, 0xFFFFFFFFu, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.groupId << " " << c.start << " " << c.count);
        // Each expected text is a register's name and its id in the map, so the same id appears
        // for B in whichever group it is listed.
        EXPECT_EQ(mapEntries(qedi, c.groupId, c.start, c.count), c.expected);
    }
}

TEST_F(QEDIRegisterListing, ListsGroupWindows) {
    // Start 1 plus count 0xFFFFFFFF is 0 in 32-bit arithmetic, yet the remaining group must still
    // be listed.
    EXPECT_EQ(regtest::groupNames(qedi, 1, 0xFFFFFFFFu), Names{"Status"});
    EXPECT_EQ(regtest::groupNames(qedi, 0, 1), Names{"Default"});
    // Start 2 is just past the last group, which gives an empty list, as does the far larger start
    // in the next check.
    EXPECT_EQ(regtest::groupNames(qedi, 2, 5), Names{});
    EXPECT_EQ(regtest::groupNames(qedi, 0xFFFFFFFFu, 2), Names{});
}

TEST_F(QEDIRegisterListing, RefusesMissingOutputs) {
    quorix::QEDIRegisterGroup_t group;
    quorix::QEDIRegisterInfo_t info;
    uint32_t id = 0;
    uint32_t listed = 0;
    // Each call leaves out exactly one output and passes a valid address for the other, so the
    // refusal can only come from the missing one. That holds for the counter as well as for the
    // record array.
    EXPECT_EQ(qedi.QEDIGetRegisterGroups(0, 1, nullptr, &group), quorix::QEDI_RET_INVALID_ARGUMENT);
    EXPECT_EQ(qedi.QEDIGetRegisterGroups(0, 1, &listed, nullptr), quorix::QEDI_RET_INVALID_ARGUMENT);
    EXPECT_EQ(qedi.QEDIGetRegisterMap(0, 0, 1, nullptr, &info), quorix::QEDI_RET_INVALID_ARGUMENT);
    EXPECT_EQ(qedi.QEDIGetRegisterMap(0, 0, 1, &listed, nullptr), quorix::QEDI_RET_INVALID_ARGUMENT);
    EXPECT_EQ(qedi.QEDIGetSubRegisters(0, 0, 1, nullptr, &id), quorix::QEDI_RET_INVALID_ARGUMENT);
    EXPECT_EQ(qedi.QEDIGetSubRegisters(0, 0, 1, &listed, nullptr), quorix::QEDI_RET_INVALID_ARGUMENT);
}

TEST(QEDIRegisterInfo, CarriesTheEntrysDescription) {
    // The listing is expected to hand back this very pointer, not a copy of the table, so the
    // array has to outlive the records that refer to it.
    static const char* const kSymbols[] = {"Off", "On"};
    struct Case {
        uint32_t display;
        uint32_t symbolCount;
        const void* symbols;
        const char* stringText;
    };
    // The entry below carries both a text and a symbol table in every case. The display kind
    // decides which of them is reported: neither for 0, only the text for QEDI_DISPLAY_TEXT, only
    // the symbols for QEDI_DISPLAY_SYMBOLS.
    const Case cases[] = {
        {0, 0, nullptr, ""},
        {quorix::QEDI_DISPLAY_TEXT, 0, nullptr, "%g"},
        {quorix::QEDI_DISPLAY_SYMBOLS, 2, kSymbols, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display);
        regtest::WatchedInterface qedi("top.uart");
        loom::QEDIRegisterTableEntry entry = registerEntry("STATUS", "Default", 5, 16, c.display);
        entry.description = "Line status";
        entry.tableFlag = 1;
        entry.flagH = 2;
        entry.accessMode = 4;
        entry.dwarfIndex = 17;
        entry.stringText = "%g";
        entry.symbolCount = 2;
        entry.symbols = kSymbols;
        qedi.AddRegister(entry, {});

        quorix::QEDIRegisterInfo_t info;
        uint32_t listed = 0;
        ASSERT_EQ(qedi.QEDIGetRegisterMap(0, 0, 1, &listed, &info), quorix::QEDI_RET_OK);
        ASSERT_EQ(listed, 1u);
        EXPECT_STREQ(info.name, "STATUS");
        EXPECT_STREQ(info.description, "Line status");
        // The entry was made with id 5, but the listing reports the position in the map, which is
        // 0 for the first register added.
        EXPECT_EQ(info.registerId, 0u);
        EXPECT_EQ(info.bitsWide, 16u);
        EXPECT_EQ(info.tableFlag, 1u);
        EXPECT_EQ(info.display, c.display);
        EXPECT_EQ(info.symbolCount, c.symbolCount);
        EXPECT_EQ(info.symbols, c.symbols);
        EXPECT_STREQ(info.stringText, c.stringText);
        EXPECT_EQ(info.dwarfIndex, 17u);
        EXPECT_EQ(info.flagH, 2);
        EXPECT_EQ(info.accessMode, 4u);
        // A register becomes compound only when a field is added to it, and none is added here.
        EXPECT_EQ(info.isCompound, 0u);
    }
}

TEST(QEDIRegisterInfo, CutsLongNamesTo1023Characters) {
    regtest::WatchedInterface qedi("top.uart");
    const std::string longName(1500, 'n');
    qedi.AddRegister(registerEntry(longName.c_str(), "Default", 0, 32), {});
    quorix::QEDIRegisterInfo_t info;
    uint32_t listed = 0;
    ASSERT_EQ(qedi.QEDIGetRegisterMap(0, 0, 1, &listed, &info), quorix::QEDI_RET_OK);
    // Building a string from info.name reads up to the terminating zero, so this also proves that
    // the cut name is terminated after 1023 of its 1500 characters.
    EXPECT_EQ(std::string(info.name), std::string(1023, 'n'));
}

TEST(QEDICompoundRegisters, FieldsJoinTheirRegisterInOrder) {
    regtest::WatchedInterface qedi("top.uart");
    // CTRL has table id 7 but map id 0, and DATA has table id 8 but map id 1. Fields name their
    // parent by the table id, while the listing calls use the map id.
    loom::QEDIRegisterTableEntry control = registerEntry("CTRL", "Default, Control", 7, 32);
    control.flagH = 5;
    qedi.AddRegister(control, {});
    qedi.AddRegister(registerEntry("DATA", "Default", 8, 32), {});
    // The 7 selects CTRL, which must already have been added. EN and MODE are appended to the map
    // after CTRL and DATA and so get the map ids 2 and 3.
    ASSERT_TRUE(qedi.addRegisterField("EN", 7, 1, 0, "Enable", 0, 0, nullptr, 0, nullptr));
    ASSERT_TRUE(qedi.addRegisterField("MODE", 7, 2, 0, "Mode", 4, 0, nullptr, 0, nullptr));

    EXPECT_EQ(regtest::subRegisters(qedi, 0), (std::vector<uint32_t>{2, 3}));
    // The last two arguments are a window over the field list {2, 3}: start 1 leaves 3, and start
    // 0 with count 1 leaves 2. A start far past the end gives an empty list.
    EXPECT_EQ(regtest::subRegisters(qedi, 0, 1), (std::vector<uint32_t>{3}));
    EXPECT_EQ(regtest::subRegisters(qedi, 0, 0, 1), (std::vector<uint32_t>{2}));
    EXPECT_EQ(regtest::subRegisters(qedi, 0, 0xFFFFFFFFu), (std::vector<uint32_t>{}));
    EXPECT_EQ(regtest::subRegisters(qedi, 1), (std::vector<uint32_t>{}));

    // The fields take over the register's groups and flagH.
    EXPECT_EQ(mapEntries(qedi, 0), (Names{"CTRL=0", "DATA=1", "EN=2", "MODE=3"}));
    // Group 1 is "Control", which only CTRL names. The fields follow their register into it, while
    // DATA stays out.
    EXPECT_EQ(mapEntries(qedi, 1), (Names{"CTRL=0", "EN=2", "MODE=3"}));
    quorix::QEDIRegisterInfo_t infos[4];
    uint32_t listed = 0;
    ASSERT_EQ(qedi.QEDIGetRegisterMap(0, 0, 4, &listed, infos), quorix::QEDI_RET_OK);
    EXPECT_EQ(infos[0].isCompound, 1u);
    EXPECT_EQ(infos[0].subRegisterCount, 2u);
    // EN's own call passes no 5, so the value can only have come from CTRL.
    EXPECT_EQ(infos[2].flagH, 5);
    EXPECT_EQ(infos[3].lsbOffset, 4u);
}

TEST(QEDIRegisterMessages, AddingRegistersReportsWhatCannotBeDone) {
    // Static storage lets the lambdas in the table use the variable without capturing it.
    static uint32_t variable = 0;
    struct Case {
        const char* what;
        std::function<bool(loom::QEDIBase&)> add;
        bool added;
        std::string out;
        std::string err;
    };
    // In the first two cases the register is added but gets neither default accessor, so one
    // message for reading and one for writing appear on stderr. They say "entry 1" because FIRST
    // already holds position 0. The missing parent is different: the call returns false and its
    // message goes to stdout.
    const Case cases[] = {
        {"field at an offset of a variable",
         [](loom::QEDIBase& qedi) {
             loom::QEDIRegisterTableEntry entry = registerEntry("F", "Default", 0, 16);
             entry.lsbOffset = 8;
             return qedi.AddRegister(entry, variableAccess(&variable));
         },
         true, "",
         "QEDIBase::AddRegister: Cannot assign default register access read function for register table "
         "entry 1, LSB offset 8\n"
         "QEDIBase::AddRegister: Cannot assign default register access write function for register table "
         "entry 1, LSB offset 8\n"},
        {"variable of an unusual width",
         [](loom::QEDIBase& qedi) {
             return qedi.AddRegister(registerEntry("W", "Default", 0, 12), variableAccess(&variable));
         },
         true, "",
         "QEDIBase::AddRegister: Cannot assign default register access read function for register table "
         "entry 1, bitwidth 12\n"
         "QEDIBase::AddRegister: Cannot assign default register access write function for register table "
         "entry 1, bitwidth 12\n"},
        {"field of a missing register",
         [](loom::QEDIBase& qedi) {
             return qedi.addRegisterField("F", 9, 1, 0, "", 0, 0, nullptr, 0, nullptr);
         },
         false,
         "QEDIBase::construct, component 'top.uart':  Component register 'F' references no existing compound "
         "register with registerId 9. The register is not added.\n",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        regtest::WatchedInterface qedi("top.uart");
        // FIRST is added before capturing starts, so that the captured text belongs to the case
        // alone.
        qedi.AddRegister(registerEntry("FIRST", "Default", 0, 32), variableAccess(&variable));
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.add(qedi), c.added);
        // Both captures have to be ended in each round, because Google Test allows only one active
        // capture per stream.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
        // A register without accessors still counts as added, making 2 with FIRST. A refused field
        // must leave the map at 1.
        EXPECT_EQ(mapEntries(qedi, 0xFFFFFFFFu).size(), c.added ? 2u : 1u);
    }
}

TEST(QEDIRegisterMessages, RegistersWithoutDefaultAccessorsReadZeroAndIgnoreWrites) {
    uint32_t variable = 0xAABBCCDD;
    regtest::WatchedInterface qedi("top.uart");
    // Sixteen bits at offset 8 of 0xAABBCCDD would read as 0xBBCC, and writing 0x1234 there would
    // give 0xAA1234DD. The expected 0 and the unchanged variable therefore show that neither
    // access touches it.
    loom::QEDIRegisterTableEntry entry = registerEntry("F", "Default", 0, 16);
    entry.lsbOffset = 8;
    testing::internal::CaptureStderr();
    qedi.AddRegister(entry, variableAccess(&variable));
    testing::internal::GetCapturedStderr();

    EXPECT_EQ(regtest::readWords(qedi, 0)[0], 0u);
    regtest::writeOne(qedi, regtest::valueRecord(0, 0, 0x1234));
    EXPECT_EQ(variable, 0xAABBCCDDu);
}

TEST(QEDIRegisterMessages, DefaultAccessorsReportTheComponent) {
    struct Case {
        const char* instance;
        uint32_t display;
        bool write;
        std::string out;
    };
    // Writing a number register is expected to report a read first and then the write, whereas
    // writing a string register reports the write alone.
    const Case cases[] = {
        {"top.uart", 0, false, "QEDIBase::RegisterRead not implemented for component 'top.uart'\n"},
        {"top.uart", 0, true,
         "QEDIBase::RegisterRead not implemented for component 'top.uart'\n"
         "QEDIBase::RegisterWrite not implemented for component 'top.uart'\n"},
        {"", quorix::QEDI_DISPLAY_STRING, false,
         "QEDIBase::RegisterReadString not implemented for component '<Unknown>'\n"},
        {"", quorix::QEDI_DISPLAY_STRING, true,
         "QEDIBase::RegisterWriteString not implemented for component '<Unknown>'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        regtest::WatchedInterface qedi(c.instance);
        // The empty access record supplies no functions, so reads and writes end in the
        // interface's default accessors, which print the messages.
        qedi.AddRegister(registerEntry("R", "Default", 0, 32, c.display), {});
        testing::internal::CaptureStdout();
        if (c.write) {
            regtest::writeOne(qedi, regtest::textRecord(0, 0, "x"));
        } else {
            // Even without an implementation the read delivers a defined value, zero in both
            // words, besides the message.
            EXPECT_EQ(regtest::readWords(qedi, 0), (std::array<uint64_t, 2>{0, 0}));
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
    }
}

TEST(QEDIRegisterMessages, DefaultAccessorsAnswerNotSupported) {
    loom::QEDIBase qedi("top.uart", nullptr);
    uint8_t bytes[8] = {};
    std::string text;
    // The accessors print a message when called. Capturing keeps it out of the test log, and the
    // text is dropped because only the return codes matter here.
    testing::internal::CaptureStdout();
    EXPECT_EQ(qedi.RegisterRead(0, bytes, false), quorix::QEDI_RET_NOT_SUPPORTED);
    EXPECT_EQ(qedi.RegisterReadString(0, text, false), quorix::QEDI_RET_NOT_SUPPORTED);
    EXPECT_EQ(qedi.RegisterWrite(0, bytes, false), quorix::QEDI_RET_NOT_SUPPORTED);
    EXPECT_EQ(qedi.RegisterWriteString(0, text, false), quorix::QEDI_RET_NOT_SUPPORTED);
    testing::internal::GetCapturedStdout();
}

TEST(QEDIRegisterMap, TakesAccessRecordsInOrderAndOnlyOnce) {
    uint32_t first = 0x11;
    uint32_t second = 0x22;
    uint32_t unused = 0x33;
    loom::QEDIRegisterTableEntry table[] = {
        registerEntry("A", "Default", 0, 32),
        registerEntry("NONE", "Default", 1, 32),
        registerEntry("PC_MEMSPACE", "Default", 2, 32),
    };
    // Only flagged entries take an access record, and they take them in table order. With A and
    // PC_MEMSPACE flagged, records[0] goes to entry 0 and records[1] to entry 2, skipping NONE.
    // Handing records out by table index would give NONE the second one.
    table[0].hasAccessFuncs = 1;
    table[2].hasAccessFuncs = 1;
    const loom::QEDIRegisterAccessFuncs records[] = {variableAccess(&first), variableAccess(&second)};
    regtest::WatchedInterface qedi("top.uart");
    testing::internal::CaptureStdout();
    qedi.buildRegisterMap(table, 3, records, 0, nullptr, 0, nullptr, 0);
    EXPECT_EQ(qedi.pcIndex(), 2);
    EXPECT_EQ(regtest::readWords(qedi, 0)[0], 0x11u);
    EXPECT_EQ(regtest::readWords(qedi, 2)[0], 0x22u);
    EXPECT_EQ(regtest::readWords(qedi, 1)[0], 0u);
    // Exactly one message is expected, from reading NONE. A and PC_MEMSPACE must have used their
    // own records.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "QEDIBase::RegisterRead not implemented for component 'top.uart'\n");

    const loom::QEDIRegisterAccessFuncs again[] = {variableAccess(&unused)};
    // A second build leaves the three registers in place and adds none. The index of the program
    // counter register is still worked out anew, and as this one-entry table holds only A, it
    // becomes -1.
    qedi.buildRegisterMap(table, 1, again, 1, nullptr, 0, nullptr, 0);
    EXPECT_EQ(qedi.pcIndex(), -1);
    EXPECT_EQ(mapEntries(qedi, 0).size(), 3u);
}

}  // namespace
