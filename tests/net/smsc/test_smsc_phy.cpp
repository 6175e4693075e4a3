// Management frames bit-banged through MGMT: reads bit by bit, the
// preamble, the PHY address, and writes of the control register.
#include <gtest/gtest.h>

#include "net/smsc/phy.h"
#include "tests/net/smsc/smsc_fixture.h"

namespace net_test {
namespace {

// Clocks bits into the PHY through MGMT low as a guest does: data with the
// clock low, then with the clock high. Answers the data-out bit seen after
// each rising edge.
class Management {
public:
    explicit Management(SmscUnderTest& t) : t_(t) { t_.bus.selectBank(3); }

    std::vector<int> clock(const std::vector<int>& bits) {
        std::vector<int> seen;
        for (const int bit : bits) {
            t_.bus.write(8, 0x08 | bit, 1);
            t_.bus.write(8, 0x0C | bit, 1);
            seen.push_back((t_.bus.read(8, 1) >> 1) & 1);
        }
        return seen;
    }
    void preamble(int ones = 32) { clock(std::vector<int>(ones, 1)); }
    // Start, opcode, PHY address and register address.
    void header(bool read, bool write, uint32_t phy, uint32_t reg) {
        std::vector<int> bits{0, 1, read ? 1 : 0, write ? 1 : 0};
        for (int i = 4; i >= 0; --i) bits.push_back(phy >> i & 1);
        for (int i = 4; i >= 0; --i) bits.push_back(reg >> i & 1);
        clock(bits);
    }
    // The turnaround, then 16 data bits; the bits read, most significant first.
    uint16_t data(uint16_t written = 0) {
        const std::vector<int> turnaround = clock({0, 0});
        std::vector<int> bits;
        for (int i = 15; i >= 0; --i) bits.push_back(written >> i & 1);
        const std::vector<int> seen = clock(bits);
        uint16_t value = static_cast<uint16_t>(turnaround[1]);
        for (int i = 0; i < 15; ++i) value = static_cast<uint16_t>(value << 1 | seen[i]);
        return value;
    }
    uint16_t readRegister(uint32_t reg, uint32_t phy = 0) {
        preamble();
        header(true, false, phy, reg);
        return data();
    }

private:
    SmscUnderTest& t_;
};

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
    mii.header(true, false, 0, 2);
    EXPECT_EQ(t.core().phy().state(), 0u) << "the next frame needs a new preamble";
    EXPECT_EQ(mii.readRegister(2), 0x0016);
}

TEST(SmscPhy, WritingTheControlRegisterDropsBitFifteenAndSwitchesLoopback) {
    SmscUnderTest t;
    Management mii(t);
    mii.preamble();
    mii.header(false, true, 0, 0);
    mii.data(0xC000);
    EXPECT_EQ(t.core().phy().registerValue(0), 0x4000);
    EXPECT_TRUE(t.smsc->holder().loopback()) << "with TCR bit 13 clear";
    EXPECT_EQ(mii.readRegister(0), 0x4000);
}

TEST(SmscPhy, BitsWithoutARisingClockOnlyChangeWhatReadsBack) {
    SmscUnderTest t;
    t.bus.selectBank(3);
    t.bus.write(8, 0x09, 1);
    t.bus.write(8, 0x00, 1);
    t.bus.write(8, 0x09, 1);
    EXPECT_EQ(t.bus.read(8, 1), 0x09u);
    EXPECT_EQ(t.core().phy().state(), 0u);
    EXPECT_EQ(t.core().phy().registerValue(0), 0x3000);
}

}  // namespace
}  // namespace net_test
