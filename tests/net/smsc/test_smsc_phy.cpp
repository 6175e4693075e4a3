// Management frames bit-banged through MGMT: reads bit by bit, the
// preamble, the PHY address, and writes of the control register.
#include <gtest/gtest.h>

#include "net/smsc/phy.h"
#include "tests/net/smsc/phy_management.h"
#include "tests/net/smsc/smsc_fixture.h"

namespace net_test {
namespace {

TEST(SmscPhy, ReadFrameReturnsTheRegisterMostSignificantBitFirst) {
    SmscUnderTest t;
    Management mii(t);
    EXPECT_EQ(mii.readRegister(2), 0x0016);
    EXPECT_EQ(mii.readRegister(1), 0x782D);
    EXPECT_EQ(t.core().phy().state(), 0u) << "back at the preamble";
}

TEST(SmscPhy, AZeroInThePreambleRestartsTheCount) {
    SmscUnderTest t;
    Management mii(t);
    // If the 20 ones before the zero still counted, the 31 after it would make 51, past the 32
    // that complete a preamble, and the state would already have left 0.
    mii.preamble(20);
    mii.clock({0});
    mii.preamble(31);
    EXPECT_EQ(t.core().phy().state(), 0u) << "31 ones since the zero";
    mii.preamble(1);
    EXPECT_EQ(t.core().phy().state(), 1u);
}

TEST(SmscPhy, OnlyPhyAddressZeroAnswers) {
    SmscUnderTest t;
    Management mii(t);
    mii.preamble();
    mii.header(true, false, 1, 2);
    EXPECT_EQ(t.core().phy().state(), 0u) << "abandoned after the PHY address";
    // This header names address 0 but has no preamble of its own, so it is not taken up. The read
    // that follows shows the refused frames left nothing behind.
    mii.header(true, false, 0, 2);
    EXPECT_EQ(t.core().phy().state(), 0u) << "the next frame needs a new preamble";
    EXPECT_EQ(mii.readRegister(2), 0x0016);
}

TEST(SmscPhy, WritingTheControlRegisterDropsBitFifteenAndSwitchesLoopback) {
    SmscUnderTest t;
    Management mii(t);
    // 0xC000 is bits 15 and 14. Only bit 14 is kept, giving 0x4000, and that bit alone turns
    // loopback on.
    mii.writeRegister(0, 0xC000);
    EXPECT_EQ(t.core().phy().registerValue(0), 0x4000);
    EXPECT_TRUE(t.smsc->holder().loopback()) << "with TCR bit 13 clear";
    EXPECT_EQ(mii.readRegister(0), 0x4000);
}

TEST(SmscPhy, BitsWithoutARisingClockOnlyChangeWhatReadsBack) {
    SmscUnderTest t;
    t.bus.selectBank(3);
    // Neither 0x09 nor 0x00 sets the clock bit, so three writes make no edge.
    t.bus.write(8, 0x09, 1);
    t.bus.write(8, 0x00, 1);
    t.bus.write(8, 0x09, 1);
    EXPECT_EQ(t.bus.read(8, 1), 0x09u);
    EXPECT_EQ(t.core().phy().state(), 0u);
    EXPECT_EQ(t.core().phy().registerValue(0), 0x3000);
}

}  // namespace
}  // namespace net_test
