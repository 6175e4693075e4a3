// The Ethernet controller in a simulation with the pipe back-end chosen by
// GLINTRUN_SMSC_INTERFACE and a peer inside the test: the guest's frame
// reaches the peer as a data message, the peer's frame reaches packet
// memory through the controller's asynchronous signal.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "net/pipe/pkt_pipe.h"
#include "net/pktif/hsif.h"
#include "net/smsc/smsc.h"
#include "net/smsc/smsc_factory.h"
#include "tests/net/guest_driver.h"
#include "tests/net/pipe/pipe_peer.h"
#include "tests/support/sc_harness.h"
#include "tests/support/process_clock.h"

namespace pipe_test {
namespace {

using net_test::Frame;

TEST(PipeSimulation, FramesTravelBetweenTheGuestAndThePeer) {
    PipePeer peer;
    setenv("GLINTRUN_SMSC_INTERFACE", ("pipe:127.0.0.1:" + std::to_string(peer.port())).c_str(), 1);
    zrk_test::ComponentTree tree;
    auto& smsc =
        static_cast<SMSC&>(tree.instantiate(makeSMSCFactory(), "top:smsc_91c111", {{"enabled", "true"}}));
    net_test::BusWindow bus(smsc.findPort("qfxbus"));
    net_test::GuestDriver driver(bus);
    tree.start();
    ASSERT_NE(dynamic_cast<PktPipe*>(&smsc.holder().backend()), nullptr);
    ASSERT_TRUE(peer.accept());

    const Frame outgoing = net_test::testFrame(1514, 3);
    const Frame incoming = net_test::testFrame(60, 9);
    std::optional<net_test::GuestDriver::Received> received;
    zrk_test::atStart([&] {
        driver.start();
        EXPECT_TRUE(driver.send(outgoing));
        peer.sendWelcome();
        peer.sendData(0x0800, incoming);
        zrk_test::ProcessClock clock;
        while (!received && clock.seconds() < 5) {
            sc_core::wait(10, sc_core::SC_US);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            received = driver.receive();
        }
    });
    zrk_test::runFor(sc_core::sc_time(1, sc_core::SC_SEC));

    std::optional<Bytes> data;
    for (std::optional<Bytes> message; !data && (message = peer.readMessage(2000));) {
        if ((*message)[1] == 3) data = message;  // set-up records come first
    }
    ASSERT_TRUE(data.has_value());
    Bytes expected{0x53, 3, 0xEC, 0x05, 0, 0};
    expected.insert(expected.end(), outgoing.begin(), outgoing.end());
    EXPECT_EQ(*data, expected);

    ASSERT_TRUE(received.has_value());
    EXPECT_EQ(received->frame, incoming);
    EXPECT_EQ(received->status, 0x0800) << "the peer's status word, the length even";
    unsetenv("GLINTRUN_SMSC_INTERFACE");
}

}  // namespace
}  // namespace pipe_test
