// The debug register view: four groups in bank order, reads that move
// nothing and ignore the guest's bank, writes of the register's own width.
#include <gtest/gtest.h>

#include <vector>

#include "debug/core/qedi_register_records.h"
#include "debug/core/qedi_target_records.h"
#include "net/smsc/smsc_qedi.h"
#include "tests/net/smsc/smsc_fixture.h"

namespace net_test {
namespace {

// Expected description of one register. In the table below accessMode is 1 for EPH and REVISION
// and 0 elsewhere, and tableFlag is 0 for REVISION alone.
struct ViewRow {
    const char* name;
    uint32_t width;
    const char* description;
    uint32_t accessMode;
    uint32_t tableFlag;
};

struct ViewGroup {
    const char* name;
    std::vector<ViewRow> rows;
};

const ViewRow kBank = {"BANK", 16, "Bank select", 0, 1};

// Rows are compared by position, so the order of registers within a group is part of what is
// fixed, not just the set of names.
TEST(SmscDebugView, FourGroupsEachEndingWithTheBankSelect) {
    const ViewGroup groups[] = {
        {"Bank0",
         {{"TCR", 16, "Transmit control", 0, 1},
          {"EPH", 16, "Status of last transmitted frame", 1, 1},
          {"RCR", 16, "Receive control", 0, 1},
          {"COUNTER", 16, "Counts of MAC statistics", 0, 1},
          {"MIR", 16, "Memory information", 0, 1},
          {"RPCR", 16, "Receive/Phy control", 0, 1},
          kBank}},
        {"Bank1",
         {{"CONFIG", 16, "Configuration", 0, 1},
          {"BASE", 16, "Base address", 0, 1},
          {"IA0_1", 16, "MAC address 0,1", 0, 1},
          {"IA2_3", 16, "MAC address 2,3", 0, 1},
          {"IA4_5", 16, "MAC address 4,5", 0, 1},
          {"GP", 16, "General purpose", 0, 1},
          {"CONTROL", 16, "Control", 0, 1},
          kBank}},
        {"Bank2",
         {{"MMU_COMMAND", 16, "MMU commands", 0, 1},
          {"PNR", 8, "Packet number", 0, 1},
          {"ALLOCATED", 8, "Allocated packet number", 0, 1},
          {"FIFO_PORTS", 16, "TX/RX fifo packet number", 0, 1},
          {"POINTER", 16, "Address to access in tx/rx", 0, 1},
          {"DATA", 16, "Data register", 0, 1},
          {"INTERRUPT", 8, "Interrupt status", 0, 1},
          {"INTERRUPT_MASK", 8, "Interrupt masks", 0, 1},
          kBank}},
        {"Bank3",
         {{"MT0_1", 16, "Multicast table 0,1", 0, 1},
          {"MT2_3", 16, "Multicast table 2,3", 0, 1},
          {"MT4_5", 16, "Multicast table 4,5", 0, 1},
          {"MT6_7", 16, "Multicast table 6,7", 0, 1},
          {"MGMT", 16, "Management interface", 0, 1},
          {"REVISION", 16, "chip revision id", 1, 0},
          {"ERCV", 16, "Early receive", 0, 1},
          kBank}},
    };
    SmscUnderTest t;
    SMSC_QEDI& view = t.smsc->debugInterface();
    quorix::QEDITargetFeatures_t features;
    ASSERT_EQ(view.QEDIGetTargetFeatures(&features), quorix::QEDI_RET_OK);
    EXPECT_STREQ(features.featureName, "SMSC_91C111");
    EXPECT_STREQ(features.featureVersion, "1.00");
    // There is room for eight groups although four are expected, so an extra group would show in
    // the count.
    quorix::QEDIRegisterGroup_t found[8];
    uint32_t count = 0;
    ASSERT_EQ(view.QEDIGetRegisterGroups(0, 8, &count, found), quorix::QEDI_RET_OK);
    ASSERT_EQ(count, std::size(groups));
    for (uint32_t g = 0; g < count; ++g) {
        const ViewGroup& group = groups[g];
        EXPECT_STREQ(found[g].name, group.name);
        ASSERT_EQ(found[g].registerCount, group.rows.size()) << group.name;
        // Sized from the expected rows, which is why the register count is asserted first: the
        // later loop indexes both tables with the same number.
        std::vector<quorix::QEDIRegisterInfo_t> infos(group.rows.size());
        uint32_t registers = 0;
        ASSERT_EQ(view.QEDIGetRegisterMap(found[g].groupId, 0, static_cast<uint32_t>(infos.size()),
                                          &registers, infos.data()),
                  quorix::QEDI_RET_OK);
        for (uint32_t r = 0; r < registers; ++r) {
            const ViewRow& row = group.rows[r];
            EXPECT_STREQ(infos[r].name, row.name) << group.name;
            EXPECT_STREQ(infos[r].description, row.description) << row.name;
            EXPECT_EQ(infos[r].bitsWide, row.width) << row.name;
            EXPECT_EQ(infos[r].accessMode, row.accessMode) << row.name;
            EXPECT_EQ(infos[r].tableFlag, row.tableFlag) << row.name;
        }
    }
}

// Reads a register by its absolute number and joins the first two bytes, low byte first. The
// buffer starts as 0xEE so that a read which succeeds without storing anything shows up as 0xEEEE.
uint16_t viewRead(SmscUnderTest& t, uint32_t id, bool sideEffects = true) {
    uint8_t bytes[8] = {0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(t.smsc->debugInterface().registerReadAccess(id, bytes, sideEffects), 0);
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

// Hands over two bytes whatever the register's width, so a write to an 8-bit register also tests
// that the second byte is ignored.
void viewWrite(SmscUnderTest& t, uint32_t id, uint16_t value) {
    const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    EXPECT_EQ(t.smsc->debugInterface().registerWriteAccess(id, bytes, true), 0);
}

// An absolute number is bank times 16 plus the offset in the bank: 40 is bank 2, offset 8 (DATA),
// and 58 is bank 3, offset 10 (REVISION). The guest selects bank 1 first, so a view that used the
// selected bank would answer wrongly for most of these.
TEST(SmscDebugView, ReadsUseAbsoluteNumbersAndMoveNothing) {
    SmscUnderTest t;
    ASSERT_TRUE(t.driver.load(testFrame(60, 9)).has_value());
    t.bus.write(offset::POINTER, kPointerAutoIncrement | kPointerRead | 4, 2);
    // This guest read moves the pointer from 4 to 6 and leaves the frame byte at offset 5 as the
    // last data byte. That byte is the upper half of the value read.
    const uint32_t firstBytes = t.bus.read(offset::DATA, 2);
    t.bus.selectBank(1);
    EXPECT_EQ(viewRead(t, 14), 0x3301) << "BANK in any group";
    // Multiplying by 0x0101 repeats a byte in both halves, so 0x2A becomes 0x2A2A. The second read
    // gives the same value because the view neither fetches new data nor advances the pointer.
    EXPECT_EQ(viewRead(t, 40), (firstBytes >> 8) * 0x0101) << "DATA: the last data byte twice";
    EXPECT_EQ(viewRead(t, 40), (firstBytes >> 8) * 0x0101);
    EXPECT_EQ(viewRead(t, 38), kPointerAutoIncrement | kPointerRead | 6) << "POINTER unmoved";
    EXPECT_EQ(viewRead(t, 34), 0x0000) << "PNR 0, ALLOCATED 0";
    EXPECT_EQ(viewRead(t, 58), 0x3391);
    EXPECT_EQ(viewRead(t, 16), 0xA0B1) << "CONFIG, though bank 1 is selected";
    EXPECT_EQ(t.core().bank(), 1u);
}

TEST(SmscDebugView, ReadingInterruptRefreshesTheStatusButDoesNotDriveTheLine) {
    SmscUnderTest t;
    t.core().store(smsc_reg::INTERRUPT_MASK, 0x01);
    const Frame frame = testFrame(60);
    t.mmu().receive(60, 0, frame.data());
    // The status bit is cleared while the frame is still in the receive FIFO, so the bit can only
    // return if the read works the status out afresh.
    t.core().clearInterruptBits(smsc_int::RCV);
    EXPECT_EQ(viewRead(t, 44) & 0x01, 0x01);
    // The one entry is the inactive level from start-up. RCV is pending and unmasked by now, yet
    // the line was not driven.
    EXPECT_EQ(t.levels(), std::vector<int>{1});
}

TEST(SmscDebugView, WritesUseTheRegistersOwnWidthAndKeepTheBank) {
    SmscUnderTest t;
    t.core().setInterruptBits(smsc_int::RX_OVRN);
    viewWrite(t, 45, 0x0008);
    // The low byte 0x10 acknowledges the overrun. The high byte 0x11 would land in the mask if the
    // write were 16 bits wide, and the mask would no longer be 0x08.
    viewWrite(t, 44, 0x1110);
    EXPECT_EQ(t.core().stored(smsc_reg::INTERRUPT_MASK), 0x08) << "INTERRUPT's write leaves the mask";
    EXPECT_EQ(t.core().stored(smsc_reg::INTERRUPT) & smsc_int::RX_OVRN, 0) << "acknowledged";
    viewWrite(t, 60, 0x1234);
    EXPECT_EQ(t.core().stored16(smsc_reg::ERCV), 0x1234);
    // Number 20 is bank 1, offset 4, written while the guest's bank is 0, which must still be
    // selected afterwards.
    viewWrite(t, 20, 0xBEEF);
    EXPECT_EQ(t.core().stored16(smsc_reg::IA0), 0xBEEF);
    EXPECT_EQ(t.core().bank(), 0u);
}

TEST(SmscDebugView, DisabledAnswersZeroAndChangesNothing) {
    SmscUnderTest t(loom::Params{});
    // Gives ERCV its reset value 0x001F, so an ignored write can be told from one that stored
    // 0x1234.
    t.core().hardReset();
    // The access reports success but stores nothing, so the filler bytes come back.
    EXPECT_EQ(viewRead(t, 16), 0xEEEE) << "the value is left untouched";
    viewWrite(t, 60, 0x1234);
    EXPECT_EQ(t.core().stored16(smsc_reg::ERCV), 0x001F);
}

}  // namespace
}  // namespace net_test
