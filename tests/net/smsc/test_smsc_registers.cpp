// The register file through the bus: reset values, the size and byte rules
// of accesses, the side effects of byte writes, the interrupt line, and
// accesses while the bank select holds a bank that does not exist.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/net/smsc/smsc_fixture.h"

namespace net_test {
namespace {

// One row of the reset table: the bank is selected first, then size bytes at offset are read as
// one little-endian value and compared whole. The name only labels a failure.
struct RegisterValue {
    const char* name;
    uint32_t bank;
    uint32_t offset;
    uint32_t size;
    uint32_t expected;
};

TEST(SmscRegisters, ResetValues) {
    SmscUnderTest t;
    // Two-byte rows can cover two registers. 0x8000 at bank 2 offset 2 is packet number 0 with
    // ALLOCATED 0x80 above it, and 0x0004 at offset 12 is the TX_EMPTY bit under a mask of 0.
    const RegisterValue values[] = {
        {"BANK", 0, 14, 2, 0x3300},
        {"TCR", 0, 0, 2, 0x0000},
        {"MIR low (8192 / 2048)", 0, 8, 1, 4},
        {"MIR high (free)", 0, 9, 1, 4},
        {"CONFIG", 1, 0, 2, 0xA0B1},
        {"BASE", 1, 2, 2, 0x1800},
        {"CONTROL", 1, 12, 2, 0x1210},
        {"PNR, ALLOCATED", 2, 2, 2, 0x8000},
        {"FIFO_PORTS", 2, 4, 2, 0x8080},
        {"INTERRUPT, mask", 2, 12, 2, 0x0004},
        {"REVISION", 3, 10, 2, 0x3391},
        {"ERCV", 3, 12, 2, 0x001F},
        {"MGMT high", 3, 9, 1, 0x33},
    };
    for (const RegisterValue& v : values) {
        t.bus.selectBank(v.bank);
        EXPECT_EQ(t.bus.read(v.offset, v.size), v.expected) << v.name;
    }
    EXPECT_EQ(t.levels(), std::vector<int>{1}) << "the reset drives the line inactive, once";
    EXPECT_FALSE(t.core().line());

    // Offset 12 of bank 0 has no named register, so its 0xBEEF must outlive the reset. The TCR
    // value written beside it is the counterpart that the reset must clear.
    t.bus.selectBank(0);
    t.bus.write(12, 0xBEEF, 2);
    t.bus.write(0, 0x0800, 2);
    t.smsc->reset(0);
    EXPECT_EQ(t.bus.read(12, 2), 0xBEEFu) << "the unnamed bytes keep their value";
    EXPECT_EQ(t.bus.read(0, 2), 0u);
}

TEST(SmscRegisters, AccessSizesAndOffsets) {
    SmscUnderTest t;
    uint32_t value = 0;
    EXPECT_FALSE(t.bus.tryRead(0, 8, value)) << "8 bytes";
    EXPECT_FALSE(t.bus.tryRead(16, 4, value)) << "past the window";
    EXPECT_FALSE(t.bus.tryWrite(16, 0, 4));
    // Starting from a nonzero value proves that the 0 below was stored by the read and not merely
    // left over.
    value = 0xdead;
    EXPECT_TRUE(t.bus.tryRead(0x50, 4, value));
    EXPECT_EQ(value, 0u);
    EXPECT_FALSE(t.bus.tryRead(0x64, 4, value)) << "only with not_lan911x";
    EXPECT_FALSE(t.bus.tryRead(0x84, 4, value));
}

TEST(SmscRegisters, WideWritesAtRevisionAndOffsetTwelve) {
    SmscUnderTest t;
    t.bus.selectBank(3);
    t.bus.write(10, 0xBEEF, 2);
    EXPECT_EQ(t.bus.read(10, 4), 0x001F3391u) << "16 bits at REVISION change nothing";
    t.bus.write(10, 0x12340000, 4);
    EXPECT_EQ(t.bus.read(12, 2), 0x1234u) << "32 bits at REVISION write ERCV from the upper half";

    t.bus.selectBank(2);
    t.bus.write(13, 0x02, 1);
    t.bus.selectBank(0);
    // The upper half, 0x0002, lands on the bank select at offset 14, so this write itself switches
    // to bank 2. The next read therefore sees INTERRUPT without a selectBank: mask 0x02 above the
    // TX_EMPTY bit 0x04.
    t.bus.write(12, 0x00020000, 4);
    EXPECT_EQ(t.core().bank(), 2u);
    EXPECT_EQ(t.bus.read(12, 2), 0x0204u) << "INTERRUPT and its mask unchanged";
}

TEST(SmscRegisters, WrittenBytesThatAreIgnoredMaskedOrShared) {
    SmscUnderTest t;
    t.bus.write(2, 0xFFFF, 2);  // EPH: the low byte is ignored
    t.bus.write(6, 0xFFFF, 2);  // COUNTER likewise
    EXPECT_EQ(t.bus.read(2, 2), 0xFF00u);
    EXPECT_EQ(t.bus.read(6, 2), 0xFF00u);
    t.bus.write(15, 0x00, 1);
    EXPECT_EQ(t.bus.read(14, 2), 0x3300u) << "BANK high always reads 0x33";

    t.bus.selectBank(1);
    t.bus.write(12, 0x0003, 2);
    EXPECT_EQ(t.bus.read(12, 1), 0x00u) << "CONTROL bits 0 and 1 read 0";
    // Diagnostics accumulate, so the absence of an EEPROM report has to be checked before the
    // one-byte write below, which makes one.
    EXPECT_TRUE(std::none_of(t.diagnostics.begin(), t.diagnostics.end(),
                             [](const std::string& d) { return d.rfind("EEPROM", 0) == 0; }));
    t.bus.write(12, 0x01, 1);
    EXPECT_EQ(t.diagnostics.back(), "EEPROM op x1");

    t.bus.selectBank(2);
    t.bus.write(6, 0xFF00, 2);
    EXPECT_EQ(t.bus.read(6, 2), 0xF700u) << "POINTER bit 11 reads 0";
    t.bus.write(3, 0x05, 1);
    EXPECT_EQ(t.bus.read(3, 1), 0x80u) << "ALLOCATED is not written";
}

TEST(SmscRegisters, AcknowledgeClearsOnlyItsBitsAndKeepsReceiveWhileAFrameWaits) {
    SmscUnderTest t;
    const Frame frame = testFrame(60);
    t.mmu().receive(static_cast<uint32_t>(frame.size()), 0, frame.data());
    // All eight bits are raised, then all are acknowledged. 0xFF falls to 0x29, so bits 1, 2, 4, 6
    // and 7 are cleared, while bit 0 stays because the frame received above is still queued. The
    // stored byte is checked before the bus read, since that read shows the refreshed value 0x2D.
    t.core().setInterruptBits(0xFF);
    t.core().writeByte(smsc_reg::INTERRUPT, 0xFF);
    EXPECT_EQ(t.core().stored(smsc_reg::INTERRUPT), 0x29) << "bits 0, 3 and 5 remain";
    t.bus.selectBank(2);
    EXPECT_EQ(t.bus.read(12, 1), 0x2Du) << "the refresh sets bit 2 again: nothing awaits acknowledgement";
}

TEST(SmscRegisters, TransmitAcknowledgeDropsTheCompletionHead) {
    SmscUnderTest t;
    RecordingBackend& backend = t.record();
    t.driver.start(false);
    ASSERT_TRUE(t.driver.send(testFrame(60)));
    ASSERT_TRUE(t.driver.send(testFrame(61)));
    ASSERT_EQ(backend.sent.size(), 2u);
    t.bus.selectBank(2);
    EXPECT_EQ(t.bus.read(4, 1), 0u) << "packet 0 completed first";
    // Writing the TX bit removes the head of the completion queue, so the port moves from packet 0
    // to packet 1. TX_EMPTY has to wait until packet 1 is gone too.
    t.bus.write(12, 0x02, 1);
    EXPECT_EQ(t.bus.read(4, 1), 1u);
    EXPECT_EQ(t.bus.read(12, 1) & 0x06, 0x00) << "TX was cleared, TX_EMPTY not yet";
    // The first acknowledge cleared TX, so it is raised by hand before the second one. That one
    // empties the queue, and the port then reads 0x80.
    t.core().setInterruptBits(smsc_int::TX);
    t.bus.write(12, 0x02, 1);
    EXPECT_EQ(t.bus.read(4, 1), 0x80u);
    EXPECT_EQ(t.core().stored(smsc_reg::INTERRUPT) & 0x06, 0x04) << "emptied: TX_EMPTY set";
}

TEST(SmscRegisters, ReceiveControlReachesTheBackEnd) {
    SmscUnderTest t;
    RecordingBackend& backend = t.record();
    // Calls recorded before this point are discarded, so the list compared below holds only what
    // the two RCR writes cause.
    backend.calls.clear();
    // 0x0106 sets bits 1, 2 and 8. Promiscuous mode reaches the back end inverted, as "filter 0",
    // and clearing the register sends the three opposite calls in the same order.
    t.bus.write(4, 0x0106, 2);  // RCR: promiscuous, all multicast, receive on
    t.bus.write(4, 0x0000, 2);
    EXPECT_EQ(backend.calls,
              (std::vector<std::string>{"filter 0", "allmulti 1", "rx 1", "filter 1", "allmulti 0", "rx 0"}));
    t.bus.selectBank(3);
    t.bus.write(0, 0x04030201, 4);
    t.bus.write(4, 0x08070605, 4);
    EXPECT_EQ(backend.multicast, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(SmscRegisters, RisingSoftResetBitResetsThePacketMemoryEachTime) {
    SmscUnderTest t;
    // Takes one packet, then returns to bank 0, where offset 9 holds the free count that the
    // checks read. From 4 free packets, one call leaves 3.
    const auto allocateOne = [&] {
        t.bus.selectBank(2);
        t.bus.write(0, 0x20, 1);
        t.bus.selectBank(0);
    };
    allocateOne();
    EXPECT_EQ(t.bus.read(9, 1), 3u);
    t.bus.write(4, 0x8000, 2);
    EXPECT_EQ(t.bus.read(9, 1), 4u) << "reset";
    allocateOne();
    // Bit 15 is still set from the write before, so repeating the value makes no rising edge and
    // the packet stays allocated. Only after the bit has been written as 0 does setting it reset
    // the memory again.
    t.bus.write(4, 0x8000, 2);
    EXPECT_EQ(t.bus.read(9, 1), 3u) << "no rising edge: no reset";
    t.bus.write(4, 0x0000, 2);
    t.bus.write(4, 0x8000, 2);
    EXPECT_EQ(t.bus.read(9, 1), 4u) << "reset again";
}

TEST(SmscRegisters, LoopbackFollowsTheTransmitControlBit) {
    SmscUnderTest t;
    t.bus.write(0, 0x2000, 2);
    EXPECT_TRUE(t.smsc->holder().loopback());
    t.bus.write(0, 0x0000, 2);
    EXPECT_FALSE(t.smsc->holder().loopback());
}

TEST(SmscRegisters, TheLineIsDrivenOnlyWhenItsLevelChanges) {
    SmscUnderTest t;
    t.bus.selectBank(2);
    // Mask 0x04 uncovers the pending TX_EMPTY and drives the line to 0. Mask 0x05 and the read
    // leave it active, so they add no entry. Mask 0 drives it back to 1, and the leading 1 comes
    // from the reset.
    t.bus.write(13, 0x04, 1);  // TX_EMPTY is set: the line goes active
    t.bus.write(13, 0x05, 1);
    t.bus.read(12, 2);
    t.bus.write(13, 0x00, 1);
    EXPECT_EQ(t.levels(), (std::vector<int>{1, 0, 1}));
}

// Every unsupported bit written twice to each of two controllers; true when
// the reports are the 21 messages once each, in table order.
bool eachUnsupportedFeatureIsReportedOnce() {
    std::vector<std::string> reports;
    {
        SmscUnderTest first;
        SmscUnderTest second;
        for (SmscUnderTest* t : {&first, &second}) {
            // Each number is bank * 16 + offset: 57 is bank 3 offset 9, the high byte of MGMT, and
            // 28 is bank 1 offset 12, the low byte of CONTROL. Writing 0xFF sets every bit of the
            // byte, and the repeats, on the same controller and on the other, must add no report.
            for (const uint32_t number : {0u, 1u, 4u, 5u, 17u, 28u, 29u, 39u, 57u}) {
                t->core().writeByte(number, 0xFF);
                t->core().writeByte(number, 0xFF);
            }
        }
        // The hook is process-wide: the fixture made last collects.
        for (const std::string& text : second.diagnostics)
            if (text.rfind("LAN91C111", 0) == 0) reports.push_back(text);
    }
    const std::vector<std::string> expected = {
        "LAN91C111 simulation does not support TCR_LO_PAD_EN",
        "LAN91C111 simulation does not support TCR_LO_FORCOL",
        "LAN91C111 simulation does not support TCR_LO_LOOP",
        "LAN91C111 simulation does not support TCR_HI_SWFDUP",
        "LAN91C111 simulation does not support TCR_HI_STP_SQET",
        "LAN91C111 simulation does not support TCR_HI_MON_CSN",
        "LAN91C111 simulation does not support TCR_HI_NOCRC",
        "LAN91C111 simulation does not support RCR_LO_RX_ABORT",
        "LAN91C111 simulation does not support RCR_HI_FILT_CAR",
        "LAN91C111 simulation does not support RCR_HI_ABORT_ENB",
        "LAN91C111 simulation does not support RCR_HI_STRIP_CRC",
        "LAN91C111 simulation does not support CR_HI_EPH_POWER_EN",
        "LAN91C111 simulation does not support CR_HI_NO_WAIT",
        "LAN91C111 simulation does not support CR_HI_GPCNTRL",
        "LAN91C111 simulation does not support CR_HI_EXT_PHY",
        "LAN91C111 simulation does not support CTR_LO_LE_ENABLE",
        "LAN91C111 simulation does not support CTR_LO_CR_ENABLE",
        "LAN91C111 simulation does not support CTR_LO_TE_ENABLE",
        "LAN91C111 simulation does not support CTR_HI_RCV_BAD",
        "LAN91C111 simulation does not support PTR_HI_ETEN",
        "LAN91C111 simulation does not support MGMT_HI_MSK_CRS100",
    };
    return reports == expected;
}

TEST(SmscRegisters, UnsupportedFeaturesAreReportedOncePerProcess) {
    // The flags are process-wide: a fresh process sees them all clear.
    EXPECT_EXIT(std::exit(eachUnsupportedFeatureIsReportedOnce() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST(SmscRegisters, ABankAboveThreeReachesOnlyTheBankSelect) {
    SmscUnderTest t;
    // TCR gets a marker value while bank 0 is selected. It must still be there at the end, after
    // the write of 0 made under bank 255.
    t.bus.write(0, 0x0001, 2);
    t.bus.write(14, 0x00FF, 2);
    for (const uint32_t at : {0u, 4u, 8u, 12u}) EXPECT_EQ(t.bus.read(at, 2), 0u) << at;
    t.bus.write(0, 0x0000, 2);
    EXPECT_EQ(t.bus.read(13, 2), 0xFF00u) << "offset 14 is the upper byte";
    // Bytes 12 and 13 read 0, byte 14 is the bank number 0xFF and byte 15 the fixed 0x33.
    EXPECT_EQ(t.bus.read(12, 4), 0x33FF0000u);
    t.bus.write(14, 0x0000, 2);
    EXPECT_EQ(t.bus.read(0, 2), 0x0001u) << "the write in bank 255 reached nothing";
}

TEST(SmscRegisters, FourByteAccessesAtOffsetThirteenOfBankThreeStopAtTheLastRegister) {
    SmscUnderTest t;
    t.bus.selectBank(3);
    EXPECT_EQ(t.bus.read(13, 4), 0x00330300u) << "ERCV high, BANK, 0x33, nothing";
    // Byte by byte, 0x12 goes to the high half of ERCV, 0x03 selects bank 3 again, and the two
    // zeros change nothing. ERCV keeps its low byte 0x1F and reads 0x121F.
    t.bus.write(13, 0x00000312, 4);
    EXPECT_EQ(t.bus.read(12, 2), 0x121Fu);
    EXPECT_EQ(t.core().bank(), 3u);
    t.bus.selectBank(2);
    EXPECT_EQ(t.bus.read(13, 4), 0x00330200u) << "in bank 2 the last byte reaches bank 3";
}

TEST(SmscRegisters, DebugReadOfDataAdvancesThePointerLikeARead) {
    SmscUnderTest t;
    ASSERT_TRUE(t.driver.load(testFrame(60)).has_value());
    t.bus.write(6, kPointerAutoIncrement | kPointerRead, 2);
    uint32_t value = 0;
    // The last argument marks the access as a debug read. It still moves the pointer by the two
    // bytes read, from 0 to 2.
    ASSERT_TRUE(t.bus.tryRead(8, 2, value, true));
    EXPECT_EQ(value, 0u) << "status word";
    EXPECT_EQ(t.bus.read(6, 2), kPointerAutoIncrement | kPointerRead | 2);
}

}  // namespace
}  // namespace net_test
