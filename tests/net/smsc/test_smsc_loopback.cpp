// Loop-back mode, switched on by TCR's EPH_LOOP bit or by the PHY's
// loop-back bit: a frame the guest sends comes back to its own receive FIFO
// and raises RCV_INT, whether the back-end's frames are drained at once
// (virtual Ethernet) or in the controller's signal callback.
#include <gtest/gtest.h>

#include "tests/net/smsc/phy_management.h"
#include "tests/net/smsc/smsc_fixture.h"

namespace net_test {
namespace {

constexpr uint32_t kTcrTxena = 0x0001;
constexpr uint32_t kTcrEphLoop = 0x2000;
constexpr uint16_t kPhyLoopback = 0x4000;  // PHY control register, bit 14
constexpr uint8_t kRcvInt = 0x01;
constexpr int kLineActive = 0;

struct LoopbackCase {
    const char* name;
    bool throughPhy;
    bool virtualEthernet;
};

const LoopbackCase kCases[] = {
    {"EPH_LOOP, virtual Ethernet", false, true},
    {"EPH_LOOP, signalled back-end", false, false},
    {"PHY loop-back, virtual Ethernet", true, true},
    {"PHY loop-back, signalled back-end", true, false},
};

TEST(SmscLoopback, ASentFrameComesBackToTheReceiveFifoAndRaisesRcvInt) {
    const Frame sent = testFrame(61, 4);
    for (const LoopbackCase& c : kCases) {
        SCOPED_TRACE(c.name);
        SmscUnderTest t;
        RecordingBackend& backend = t.record(c.virtualEthernet);
        t.driver.start();
        if (c.throughPhy) {
            Management(t).writeRegister(0, kPhyLoopback);
        } else {
            t.bus.selectBank(0);
            t.bus.write(offset::TCR, kTcrEphLoop | kTcrTxena, 2);
        }
        ASSERT_TRUE(t.smsc->holder().loopback());
        ASSERT_TRUE(t.driver.send(sent));
        t.scheduler.serveCallbacks();

        EXPECT_NE(t.driver.interruptStatus() & kRcvInt, 0);
        EXPECT_EQ(t.levels().back(), kLineActive);
        const auto received = t.driver.receive();
        ASSERT_TRUE(received.has_value());
        EXPECT_EQ(received->frame, sent);
        EXPECT_TRUE(backend.sent.empty()) << "a looped frame does not leave";
        EXPECT_TRUE(t.mmu().receiveFifo().empty());
    }
}

}  // namespace
}  // namespace net_test
