// The controller and the host bridge with user-mode networking, in a
// simulation in a child process inside a fresh network namespace, with a
// stub name server on 127.0.0.1:53 and a UDP echo server on loopback: the
// guest configures itself by DHCP, resolves a name through the relay, pings
// the gateway and exchanges UDP with the echo server. Skipped without the
// rights.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "net/bridge/host_bridge_component.h"
#include "net/smsc/smsc.h"
#include "net/smsc/smsc_factory.h"
#include "net/usernet/user_net.h"
#include "tests/net/guest_driver.h"
#include "tests/net/tun/tap_namespace.h"
#include "tests/net/usernet/stack_fixture.h"
#include "tests/support/sc_harness.h"
#include "tests/support/process_clock.h"
#include "tests/support/scratch_path.h"

namespace usernet_test {
namespace {

using tap_test::ChildOutcome;

// A UDP socket on 127.0.0.1 whose thread answers each datagram with
// `answer` applied to it, until the socket is shut down.
class LoopbackServer {
public:
    // The thread starts in the body, after the socket and the function it uses are in place. It
    // runs even when the bind failed, so check ok() before relying on the server.
    LoopbackServer(uint16_t port, std::function<Bytes(const Bytes&)> answer)
        : socket_(SOCK_DGRAM, port), answer_(std::move(answer)) {
        thread_ = std::thread([this] { serve(); });
    }
    ~LoopbackServer() {
        // On Linux the shutdown wakes a blocked recvfrom, which then returns 0 and ends serve().
        // The join must follow before the members are destroyed, because the thread still uses
        // them.
        shutdown(socket_.fd, SHUT_RDWR);
        thread_.join();
    }
    bool ok() const { return socket_.bound; }
    uint16_t port() const { return socket_.port; }

private:
    void serve() {
        uint8_t buffer[2048];
        for (;;) {
            sockaddr_in from{};
            socklen_t size = sizeof from;
            const ssize_t got =
                recvfrom(socket_.fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &size);
            // An empty datagram also yields 0 and would stop the server, so the session sends it
            // non-empty ones.
            if (got <= 0) return;
            // The function runs on the server's thread, not the simulation's, so it must not touch
            // simulation state.
            const Bytes reply = answer_(Bytes(buffer, buffer + got));
            sendto(socket_.fd, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), size);
        }
    }

    LocalSocket socket_;
    std::function<Bytes(const Bytes&)> answer_;
    std::thread thread_;
};

// Sends `frame` and waits up to five seconds of the process's time for a
// received frame that `wanted` accepts.
bool exchange(net_test::GuestDriver& driver, const Bytes& frame,
              const std::function<bool(const Parsed&)>& wanted) {
    driver.send(frame);
    zrk_test::ProcessClock clock;
    while (clock.seconds() < 5) {
        // Two clocks have to move: the simulated wait lets the controller and bridge work, and the
        // real sleep gives the server threads and the host's sockets time to answer. At 10 us a
        // step, the one simulated second of the session allows at most 100000 steps.
        sc_core::wait(10, sc_core::SC_US);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Frames that do not match are thrown away, so a late answer to an earlier step does no
        // harm. After a match the rest stay queued for the next call.
        while (auto received = driver.receive())
            if (wanted(parse(received->frame))) return true;
    }
    return false;
}

// Returns the text of the first failure, or an empty string when each step succeeded.
std::string guestSession() {
    const std::string resolver = zrk_test::scratchPath("usernet_sim_resolv");
    std::ofstream(resolver) << "nameserver 127.0.0.1\n";
    // The port must be 53, because the resolver file names an address without a port and the relay
    // sends to 53. The added '!' proves that the answer came from this server and is not the query
    // reflected.
    LoopbackServer nameServer(53, [](const Bytes& query) {
        Bytes answer = query;
        answer.push_back('!');
        return answer;
    });
    // Port 0 lets the system pick a free one, which the session reads back with port().
    LoopbackServer echoServer(0, [](const Bytes& datagram) { return datagram; });
    if (!nameServer.ok() || !echoServer.ok()) return "cannot bind the loopback servers";

    zrk_test::ComponentTree tree;
    auto& smsc = static_cast<SMSC&>(tree.instantiate(
        makeSMSCFactory(), "top:smsc_91c111", {{"enabled", "true"}, {"mac_address", "02:00:00:00:00:01"}}));
    auto& bridge = tree.add(std::make_unique<HostBridgeComponent>(
        "top:hostbridge", zrk_test::simulationEngine(), loom::Params{{"userNetworking", "true"}}));
    // Set before the simulation starts, so that the stack takes its name server from this file and
    // not from the host's configuration.
    static_cast<UserNet*>(bridge.backend())->setResolverFile(resolver);
    smsc.findPort("eth")->connectTo(bridge.findPort("eth"));
    smsc.findPort("state")->connectTo(bridge.findPort("state"));
    bridge.configure({});
    net_test::BusWindow bus(smsc.findPort("qfxbus"));
    net_test::GuestDriver driver(bus);
    tree.start();

    std::string failure;
    const ipv4_address offered = ip("172.20.51.1");
    // This body runs inside the simulation during runFor below, which is why exchange() may call
    // wait. It captures locals by reference, so runFor must return before they go out of scope.
    zrk_test::atStart([&] {
        driver.start();
        const auto fail = [&](const char* what) {
            // Later steps build on earlier ones, so the first failure is the one worth reporting.
            if (failure.empty()) failure = what;
        };
        // Option 53 with value 1 makes this a DHCPDISCOVER; option 55 asks for the subnet mask
        // (1), the router (3) and the name servers (6).
        const Bytes discover = dhcpMessage(kGuestMac, {{53, {1}}, {55, {1, 3, 6}}});
        if (!exchange(driver, udpFrame(ip("255.255.255.255"), 68, 67, discover, ip("0.0.0.0")),
                      [&](const Parsed& p) {
                          // Bytes 16 to 19 of a DHCP message hold the address offered to the
                          // client. The size test comes first so that the range lies within the
                          // data.
                          return p.source == kGateway && p.sourcePort == 67 && p.data.size() > 20 &&
                                 Bytes(p.data.begin() + 16, p.data.begin() + 20) ==
                                     addressBytes("172.20.51.1");
                      }))
            fail("no DHCP offer of 172.20.51.1 from 172.20.51.254");
        // The guest takes up the offered address straight after the offer, without sending a
        // DHCPREQUEST.
        if (!exchange(driver, ethernet(UserNetProxy::kBroadcastMac, 0x0806, arp(1, offered, kGateway)),
                      [](const Parsed& p) { return p.type == 0x0806; }))
            fail("no ARP reply for the gateway");
        if (!exchange(driver, udpFrame(kGateway, 5353, 53, bytesOf("query")), [&](const Parsed& p) {
                return p.source == kGateway && p.sourcePort == 53 && p.destinationPort == 5353 &&
                       p.data == bytesOf("query!");
            }))
            fail("no name server answer through the relay");
        // ICMP type 8 asks for an echo, and type 0 in the first payload byte is the reply.
        if (!exchange(driver, ethernet(kStackMac, 0x0800, ipv4(offered, kGateway, 1, icmpEcho(8, 5, 1, {}))),
                      [](const Parsed& p) { return p.protocol == 1 && p.payload.at(0) == 0; }))
            fail("no echo reply from the gateway");
        // Loopback is outside the guest's subnet, so here the server's own address must appear as
        // the source, unlike in the relay step.
        if (!exchange(driver, udpFrame(ip("127.0.0.1"), 4000, echoServer.port(), bytesOf("hello")),
                      [&](const Parsed& p) {
                          return p.source == ip("127.0.0.1") && p.destinationPort == 4000 &&
                                 p.data == bytesOf("hello");
                      }))
            fail("the echo server's datagram did not come back");
    });
    zrk_test::runFor(sc_core::sc_time(1, sc_core::SC_SEC));
    // Removed after the run, when the stack no longer needs to read it.
    std::remove(resolver.c_str());
    return failure;
}

TEST(UserNetSimulation, AGuestConfiguresItselfResolvesPingsAndExchangesUdp) {
    // SystemC elaborates one design per process, so the session needs a process of its own. The
    // fresh namespace also leaves port 53 free for the stub server.
    const ChildOutcome outcome = tap_test::runInFreshNamespace(guestSession);
    if (outcome.kind == ChildOutcome::kSkipped) GTEST_SKIP() << outcome.text;
    EXPECT_EQ(outcome.kind, ChildOutcome::kPassed) << outcome.text;
}

}  // namespace
}  // namespace usernet_test
