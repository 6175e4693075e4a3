// TCP through the controller and the host bridge with user-mode
// networking, in a simulation in a child process inside a fresh network
// namespace: a guest TCP endpoint fetches a few kilobytes from a loopback
// server, a host client reaches the guest through a forwarded port, and
// the bridge's debug register shows the forward. Skipped without the
// rights.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "net/bridge/host_bridge_component.h"
#include "net/bridge/host_bridge_qedi.h"
#include "net/smsc/smsc.h"
#include "net/smsc/smsc_factory.h"
#include "net/usernet/user_net.h"
#include "tests/net/guest_driver.h"
#include "tests/net/tun/tap_namespace.h"
#include "tests/net/usernet/tcp_fixture.h"
#include "tests/support/sc_harness.h"
#include "tests/support/process_clock.h"

namespace usernet_test {
namespace {

using namespace UserNetProxy::tcp_flag;
using tap_test::ChildOutcome;

// A fixed number works because the fresh namespace has no other listener.
constexpr uint16_t kForwardedPort = 18080;
constexpr std::size_t kFetchBytes = 4096;

Bytes fetchedBytes() {
    Bytes bytes(kFetchBytes);
    // The product is cut to a byte, so i = 9 gives 279 - 256 = 23. As 31 is odd, 256 neighbouring
    // bytes all differ, and a lost or shifted byte shows in the comparison.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 31);
    return bytes;
}

// Serves `fetchedBytes` to one client on 127.0.0.1, then closes.
class FetchServer {
public:
    FetchServer() : socket_(SOCK_STREAM) {
        // Listening starts before the constructor returns, so a connection made before the thread
        // reaches accept waits in the backlog and is not refused.
        listen(socket_.fd, 1);
        thread_ = std::thread([this] {
            const int peer = accept(socket_.fd, nullptr, nullptr);
            if (peer < 0) return;
            const Bytes bytes = fetchedBytes();
            // MSG_NOSIGNAL turns a write to a vanished client into an error instead of a SIGPIPE
            // that would end the process. The close that follows sends the FIN by which the guest
            // knows the fetch is complete.
            send(peer, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            close(peer);
        });
    }
    ~FetchServer() {
        // If no client ever came, on Linux this makes the blocked accept fail, so the thread
        // returns and the join can finish.
        shutdown(socket_.fd, SHUT_RDWR);
        thread_.join();
    }
    uint16_t port() const { return socket_.port; }

private:
    LocalSocket socket_;
    std::thread thread_;
};

// Runs the simulation in small steps until `done` holds or five seconds of
// the process's time passed; every TCP segment for `end` is taken and new data or a
// FIN acknowledged.
bool pumpUntil(net_test::GuestDriver& driver, GuestEnd& end, const std::function<bool()>& done,
               const std::function<void(const Parsed&)>& other = {}) {
    zrk_test::ProcessClock clock;
    // The condition is tested before the time limit, so one that already holds succeeds without a
    // simulation step.
    while (!done()) {
        if (clock.seconds() > 5) return false;
        sc_core::wait(10, sc_core::SC_US);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        while (auto received = driver.receive()) {
            const Parsed p = parse(received->frame);
            if (end.take(p)) {
                // A segment with SYN is left to the caller, since the right answer depends on the
                // side: a plain ACK for the client, SYN and ACK for the server.
                if ((p.flags & kSyn) == 0) driver.send(end.segment(kAck));
            } else if (other) {
                // Segments that `end` does not take go to `other`, or are dropped when none was
                // given.
                other(p);
            }
        }
    }
    return true;
}

std::string tcpSession() {
    FetchServer server;
    zrk_test::ComponentTree tree;
    auto& smsc = static_cast<SMSC&>(tree.instantiate(
        makeSMSCFactory(), "top:smsc_91c111", {{"enabled", "true"}, {"mac_address", "02:00:00:00:00:01"}}));
    auto& bridge = tree.add(std::make_unique<HostBridgeComponent>(
        "top:hostbridge", zrk_test::simulationEngine(),
        loom::Params{{"userNetworking", "true"},
                     {"userNetPorts", std::to_string(kForwardedPort) + "=8080"}}));
    static_cast<UserNet*>(bridge.backend())->setResolverFile("/nonexistent/resolv.conf");
    smsc.findPort("eth")->connectTo(bridge.findPort("eth"));
    smsc.findPort("state")->connectTo(bridge.findPort("state"));
    bridge.configure({});
    net_test::BusWindow bus(smsc.findPort("qfxbus"));
    net_test::GuestDriver driver(bus);
    tree.start();

    std::string failure;
    zrk_test::atStart([&] {
        driver.start();
        const auto fail = [&](const std::string& what) {
            if (failure.empty()) failure = what;
        };
        // Makes kGuest known to the stack without a DHCP exchange. The reply is not waited for;
        // pumpUntil drops it as no segment of `client`.
        driver.send(ethernet(UserNetProxy::kBroadcastMac, 0x0806, arp(1, kGuest, kGateway)));

        GuestEnd client(ip("127.0.0.1"), server.port(), 41000);
        driver.send(client.segment(kSyn));
        // `expected` stays 0 until the SYN-ACK supplies the stack's sequence number, so a non-zero
        // value marks the answer.
        if (!pumpUntil(driver, client, [&] { return client.expected != 0; }))
            fail("no SYN-ACK from the stack");
        // Completes the handshake, which pumpUntil leaves open because it does not acknowledge a
        // SYN.
        driver.send(client.segment(kAck));
        // The server closes after its last byte, so once the FIN has been taken the received bytes
        // can be compared as a whole.
        if (!pumpUntil(driver, client, [&] { return client.finReceived; })) fail("the fetch did not end");
        if (client.received != fetchedBytes()) fail("the fetched bytes differ");

        std::string actual;
        // Register 0 gives the forwards actually bound. The requested port was free, so the text
        // equals the parameter.
        bridge.debugInterface().RegisterReadString(0, actual, false);
        if (actual != std::to_string(kForwardedPort) + "=8080")
            fail("actualUserNetPorts reads '" + actual + "'");

        const int host = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(kForwardedPort);
        // This thread also drives the simulation, so the stack cannot run while connect blocks.
        // The call still returns because the kernel completes the handshake for a listening socket
        // by itself.
        if (connect(host, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0)
            fail("no listener on the forward");
        // The bytes wait in the kernel's buffer until the stack has connected to the guest and
        // reads them.
        send(host, "hello guest", 11, MSG_NOSIGNAL);
        // The guest sees forwarded connections coming from the host alias 172.20.51.253. Their
        // source port is unknown until the SYN arrives, hence the 0.
        GuestEnd serverEnd(ip("172.20.51.253"), 0, 8080);
        GuestEnd* accepted = nullptr;
        // `client` is still served, so leftover segments of the fetch are answered while the new
        // SYN is awaited. The result is ignored because `accepted` tells the outcome.
        pumpUntil(
            driver, client, [&] { return accepted != nullptr; },
            [&](const Parsed& p) {
                // The flags must equal kSyn exactly, so a SYN-ACK or a later segment does not pass
                // for a new connection.
                if (p.protocol == 6 && p.flags == kSyn && p.destinationPort == 8080 &&
                    p.source == serverEnd.remote) {
                    // The port is filled in before take() sees the segment, so that the end
                    // already describes this peer.
                    serverEnd.remotePort = p.sourcePort;
                    serverEnd.take(p);
                    accepted = &serverEnd;
                }
            });
        if (accepted == nullptr) {
            fail("no SYN toward the guest server from the host alias");
        } else {
            // The guest is the server here, so it answers the SYN with SYN and ACK. The stack's
            // ACK and the waiting bytes follow in the pump below.
            driver.send(serverEnd.segment(kSyn | kAck));
            if (!pumpUntil(driver, serverEnd, [&] { return serverEnd.received == bytesOf("hello guest"); }))
                fail("the host client's bytes did not reach the guest");
        }
        close(host);
    });
    // The body above runs during this call, within one second of simulated time.
    zrk_test::runFor(sc_core::sc_time(1, sc_core::SC_SEC));
    return failure;
}

TEST(UserNetTcpSimulation, AGuestFetchesFromTheHostAndIsReachedThroughAForward) {
    // The child process gives SystemC a design of its own, and the namespace keeps the fixed port
    // away from the host's.
    const ChildOutcome outcome = tap_test::runInFreshNamespace(tcpSession);
    if (outcome.kind == ChildOutcome::kSkipped) GTEST_SKIP() << outcome.text;
    EXPECT_EQ(outcome.kind, ChildOutcome::kPassed) << outcome.text;
}

}  // namespace
}  // namespace usernet_test
