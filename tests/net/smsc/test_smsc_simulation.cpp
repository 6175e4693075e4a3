// The controller in a simulation, made by its factory: a guest driver on a
// bus master at "qfxbus", a fake host bridge on "eth" and "state", and a
// probe on "intr". One simulation per test case.
#include <gtest/gtest.h>

#include <thread>

#include "framework/connect/behaviour_binding.h"
#include "net/pktif/hsif.h"
#include "net/smsc/mmu.h"
#include "net/smsc/smsc.h"
#include "net/smsc/smsc_core.h"
#include "net/smsc/smsc_factory.h"
#include "net/vep/pkt_virtual_ethernet.h"
#include "tests/net/guest_driver.h"
#include "tests/net/smsc/smsc_fixture.h"
#include "tests/support/sc_harness.h"

namespace net_test {
namespace {

// The host bridge's side of "eth" and "state": keeps what it receives and
// answers "getValue" with its device's address.
class FakeBridge : public loom::Component {
public:
    FakeBridge(const std::string& name, loom::SimulationEngine* engine, uint64_t address)
        : loom::Component(name, engine), address_(address) {
        publishPeerPort("eth", &eth_);
        // Both callbacks append to one list, stateCalls, so a test can check the order of sets and
        // gets against each other.
        publishPeerPort("state", &state_);
        loom::bindBehaviour<&FakeBridge::receive>(eth_.connector.sendToSlave, this);
        loom::bindBehaviour<&FakeBridge::setValue>(state_.connector.setValue, this);
        loom::bindBehaviour<&FakeBridge::getValue>(state_.connector.getValue, this);
    }

    // Delivers a frame to the controller, as the bridge's ring reader does.
    void send(Frame frame) {
        EthernetFrame descriptor(frame.data(), static_cast<int32_t>(frame.size()));
        eth_.connector.sendToMaster(&descriptor);
    }

    std::vector<std::string> stateCalls;
    std::vector<Frame> received;

private:
    // The bytes are copied out during the call, so the recorded frames do not depend on the
    // sender's buffer afterwards.
    void receive(EthernetFrame* frame) { received.emplace_back(frame->data, frame->data + frame->length); }
    void setValue(unsigned long value) { stateCalls.push_back("set " + std::to_string(value)); }
    unsigned long getValue() {
        stateCalls.push_back("get");
        return address_;
    }

    uint64_t address_;
    VirtualEthernet eth_;
    loom::ValueStatePort64 state_;
};

// The controller, the bridge, the guest and the interrupt probe.
class Board {
public:
    // Members are built in declaration order, and that order matters: the tree makes the
    // controller, smsc refers to it, and bus needs its port. All connections are made before the
    // tree starts, because the exchange on "state" is already complete when the constructor
    // returns, and the interrupt probe must be attached to see the first level.
    explicit Board(const loom::Params& params, uint64_t bridgeAddress = 0)
        : bridge("top:hostbridge", zrk_test::simulationEngine(), bridgeAddress),
          smsc(static_cast<SMSC&>(tree.instantiate(makeSMSCFactory(), "top:smsc_91c111", params))),
          bus(smsc.findPort("qfxbus")) {
        smsc.findPort("eth")->connectTo(bridge.findPort("eth"));
        smsc.findPort("state")->connectTo(bridge.findPort("state"));
        loom::bindBehaviour<&Board::onInterrupt>(interrupt_.connector.setValue, this);
        smsc.findPort("intr")->connectTo(&interrupt_);
        tree.start();
    }

    // Records each level as an integer: 1 is the inactive line, 0 the active one.
    void onInterrupt(loom::SignalState state) { levels.push_back(static_cast<int>(state)); }

    // Outside the tree: it has no control behaviours.
    FakeBridge bridge;
    zrk_test::ComponentTree tree;
    SMSC& smsc;
    BusWindow bus;
    GuestDriver driver{bus};
    std::vector<int> levels;

private:
    loom::Signal interrupt_;
};

const loom::Params kEnabled = {{"enabled", "true"}};

TEST(SmscSimulation, FactoryDefaultsLeaveTheControllerDisabled) {
    Board board({});
    // The checks inside the lambda count only if it runs. This flag makes a start callback that
    // was never called fail the test.
    bool checked = false;
    zrk_test::atStart([&] {
        for (const uint32_t size : {1u, 2u, 4u}) {
            EXPECT_TRUE(board.bus.tryWrite(0, 0xFFFFFFFF, size));
            // Offset 14 is the bank select, which reads 0x33 in its upper byte on an enabled
            // controller. A 0 here shows that the access is accepted but reaches no register.
            EXPECT_EQ(board.bus.read(14, size), 0u) << size;
        }
        checked = true;
    });
    zrk_test::runFor(sc_core::sc_time(1, sc_core::SC_US));
    EXPECT_TRUE(checked);
    EXPECT_FALSE(board.smsc.holder().isVirtualEthernet());
    EXPECT_TRUE(board.bridge.stateCalls.empty()) << "no exchange without the virtual Ethernet back-end";
}

TEST(SmscSimulation, ResetAsksTheBridgeForItsAddressAndStartsIt) {
    Board board(kEnabled, 0x0000665544332211);
    EXPECT_EQ(board.bridge.stateCalls, (std::vector<std::string>{"set 4", "get", "set 1", "set 2"}));
    uint32_t address[3] = {};
    zrk_test::atStart([&] {
        board.bus.selectBank(1);
        // The address is read as three words at offsets 4, 6 and 8 of bank 1, lowest word first:
        // 0x0000665544332211 gives 0x2211, 0x4433 and 0x6655.
        for (uint32_t i = 0; i < 3; ++i) address[i] = board.bus.read(4 + 2 * i, 2);
    });
    zrk_test::runFor(sc_core::sc_time(1, sc_core::SC_US));
    EXPECT_EQ(address[0], 0x2211u);
    EXPECT_EQ(address[1], 0x4433u);
    EXPECT_EQ(address[2], 0x6655u);
}

TEST(SmscSimulation, ABridgeWithoutAddressLeavesTheDefault) {
    Board board(kEnabled, 0);
    // The bridge is asked in the same way as when it has an address. Only the answer 0 differs,
    // and it must not replace the default address.
    EXPECT_EQ(board.bridge.stateCalls, (std::vector<std::string>{"set 4", "get", "set 1", "set 2"}));
    EXPECT_EQ(board.smsc.macAddress(), defaultMacAddress());
}

TEST(SmscSimulation, TheGuestSendsAndReceivesThroughTheBridge) {
    Board board(kEnabled);
    const Frame outgoing = testFrame(1514, 3);
    const Frame incoming = testFrame(61, 9);
    std::optional<GuestDriver::Received> received;
    uint32_t receiveHead = 0;
    std::vector<int> levelsWhileWaiting;
    zrk_test::atStart([&] {
        board.driver.start();
        EXPECT_TRUE(board.driver.send(outgoing));
        sc_core::wait(1, sc_core::SC_US);
        board.bridge.send(incoming);
        // A snapshot is needed because receive() below releases the packet, which adds the final 1
        // to the list.
        levelsWhileWaiting = board.levels;
        // No bank is selected here, so the read relies on bank 2, where FIFO_PORTS lies, still
        // being selected after the send.
        receiveHead = board.bus.read(offset::FIFO_PORTS + 1, 1);
        received = board.driver.receive();
    });
    zrk_test::runFor(sc_core::sc_time(10, sc_core::SC_US));
    EXPECT_EQ(board.bridge.received, std::vector<Frame>{outgoing});
    EXPECT_EQ(receiveHead, 0u) << "the sent packet was released; the frame took packet 0";
    ASSERT_TRUE(received.has_value());
    EXPECT_EQ(received->frame, incoming);
    EXPECT_EQ(received->status, 0x1000) << "odd length";
    EXPECT_EQ(levelsWhileWaiting, (std::vector<int>{1, 0})) << "active once the frame is stored";
    EXPECT_EQ(board.levels, (std::vector<int>{1, 0, 1})) << "inactive once it is released";
}

TEST(SmscSimulation, FramesArrivingInLoopbackModeAreDropped) {
    Board board(kEnabled);
    auto* backend = dynamic_cast<PktVirtualEthernet*>(&board.smsc.holder().backend());
    ASSERT_NE(backend, nullptr);
    // Starts at the value the test rejects, so the check fails if the callback does not run.
    bool pendingAfterDelivery = true;
    std::optional<GuestDriver::Received> afterLoopback;
    zrk_test::atStart([&] {
        board.driver.start();
        board.bus.selectBank(0);
        // 0x2001 is bit 13, loopback, together with bit 0. Writing 0x0001 further down ends
        // loopback and leaves bit 0 set.
        board.bus.write(offset::TCR, 0x2001, 2);
        board.bridge.send(testFrame(60));
        // The frame must be dropped at delivery. If the back end held it as pending, it could
        // still reach the guest once loopback ends, which the receive after the second TCR write
        // would show.
        pendingAfterDelivery = backend->pending() != nullptr;
        board.bus.write(offset::TCR, 0x0001, 2);
        afterLoopback = board.driver.receive();
    });
    zrk_test::runFor(sc_core::sc_time(1, sc_core::SC_US));
    EXPECT_FALSE(pendingAfterDelivery);
    EXPECT_FALSE(afterLoopback.has_value());
    EXPECT_TRUE(board.smsc.core().mmu().receiveFifo().empty());
}

TEST(SmscSimulation, InLoopbackModeTheGuestsOwnFrameComesBackAlone) {
    Board board(kEnabled);
    std::optional<GuestDriver::Received> looped;
    zrk_test::atStart([&] {
        board.driver.start();
        board.bus.selectBank(0);
        board.bus.write(offset::TCR, 0x2001, 2);
        board.driver.send(testFrame(60, 4));
        // One receive takes the looped frame. The queue must then be empty, which shows that it
        // came back exactly once, while the bridge got nothing.
        looped = board.driver.receive();
    });
    zrk_test::runFor(sc_core::sc_time(1, sc_core::SC_US));
    EXPECT_TRUE(board.bridge.received.empty());
    ASSERT_TRUE(looped.has_value());
    EXPECT_EQ(looped->frame, testFrame(60, 4));
    EXPECT_EQ(looped->status, 0);
    EXPECT_TRUE(board.smsc.core().mmu().receiveFifo().empty());
}

TEST(SmscSimulation, FramesFromAHostThreadArriveWhenTheSignalsCallbackRuns) {
    Board board(kEnabled);
    auto owned = std::make_unique<HostThreadBackend>(board.smsc);
    // The reference is taken before ownership moves to the holder. Moving the unique_ptr leaves
    // the object where it is, so the reference remains valid afterwards.
    HostThreadBackend& backend = *owned;
    board.smsc.holder().adoptBackend(std::move(owned), false);
    uint32_t before = 1;
    uint32_t after = 0;
    zrk_test::atStart([&] {
        backend.deliverFromThread(testFrame(60));
        // Read with no wait in between, so simulation time has not advanced and the frame is not
        // yet queued. The wait below lets the callback run, and the count goes from 0 to 1.
        before = board.smsc.core().mmu().receiveFifo().count();
        sc_core::wait(1, sc_core::SC_US);
        after = board.smsc.core().mmu().receiveFifo().count();
    });
    zrk_test::runFor(sc_core::sc_time(10, sc_core::SC_US));
    EXPECT_EQ(before, 0u);
    EXPECT_EQ(after, 1u);
}

}  // namespace
}  // namespace net_test
