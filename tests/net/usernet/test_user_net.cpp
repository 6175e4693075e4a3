// The user-mode networking back-end under a host bridge on the fake
// scheduler: the inbound ring's bound, the option list, the subnet text,
// and guest frames through the stack and back, the test running the
// back-end's passes itself.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "net/usernet/protocol_stack.h"
#include "net/usernet/user_net.h"
#include "tests/net/bridge/bridge_fixture.h"
#include "tests/net/usernet/stack_fixture.h"

namespace usernet_test {
namespace {

using bridge_test::BridgeUnderTest;

// No thread of the back-end runs here: a frame sent by the controller waits in the inbound ring
// until the test calls process(), and the stack's answers reach the controller once
// serveCallbacks() has run.
struct UserNetUnderTest : BridgeUnderTest {
    explicit UserNetUnderTest(loom::Params params = loom::Params{})
        : BridgeUnderTest(withUserNetworking(params)) {}
    // Static because it runs before the base class is constructed. emplace leaves an existing
    // "userNetworking" entry alone, so a caller's own value would win.
    static loom::Params withUserNetworking(loom::Params params) {
        params.emplace("userNetworking", "true");
        return params;
    }
    // The cast holds because the parameter added above selects this back-end.
    UserNet& backend() { return static_cast<UserNet&>(*bridge.backend()); }
    // Configure and init, then a fresh stack without name servers.
    void open() {
        // configure and init come first, as in a real start. The resolver path must be set before
        // prepare(), which reads it, and a file that does not exist keeps the host's own name
        // servers out of the test. Each prepare() builds a new stack, so take stack() pointers
        // after it.
        messages.control.connector.configure({});
        messages.control.connector.init();
        backend().setResolverFile("/nonexistent/resolv.conf");
        backend().prepare();
    }
    // One guest frame and the back-end's passes until `count` frames came
    // back to the controller.
    void exchange(const Bytes& frame, std::size_t count) {
        // `count` is the total in controller.received, not the number of new frames: a second
        // exchange expecting one answer passes 2. The loop ends just when that total is reached,
        // so it must be one that the frame really produces.
        controller.send(frame);
        while (controller.received.size() < count) {
            backend().process();
            scheduler.serveCallbacks();
        }
    }
};

TEST(UserNetBackEnd, FramesOver65568BytesAreRefusedBeforeTheRing) {
    UserNetUnderTest t;
    const Bytes frame(65569, 0x5A);
    // One byte over the limit. The refusal comes before anything is written, so the ring's
    // position stays at 0.
    EXPECT_FALSE(t.backend().transmit(frame.data(), 65569, nullptr));
    EXPECT_EQ(t.backend().inboundRing().writePosition(), 0u);
    uint32_t written = 0;
    EXPECT_TRUE(t.backend().transmit(frame.data(), 65568, &written));
    EXPECT_EQ(written, 65568u);
    // The position moves by 65584 = 65568 + 16, so a ring entry takes 16 bytes more than this
    // frame.
    EXPECT_EQ(t.backend().inboundRing().writePosition(), 65584u);
}

TEST(UserNetBackEnd, OpenTurnsTheOptionsTextIntoPairs) {
    UserNetUnderTest t(loom::Params{{"userNetOptions", "TCP.DACK=Off, tcp.recv_buffer:64k,, "}});
    // Until configure the list holds the raw text as a single element. Configuring splits it at
    // commas, then at '=' or ':', trims blanks, lowers the case and drops the empty pieces left by
    // ",, ".
    EXPECT_EQ(t.backend().optionList(), std::vector<std::string>{"TCP.DACK=Off, tcp.recv_buffer:64k,, "});
    t.messages.control.connector.configure({});
    EXPECT_EQ(t.backend().optionList(),
              (std::vector<std::string>{"tcp.dack", "off", "tcp.recv_buffer", "64k"}));
}

TEST(UserNetBackEnd, AnUnparsableSubnetWarnsAndTakesTheDefault) {
    UserNetUnderTest t(loom::Params{{"userNetSubnet", "10.0.0.0"}});
    t.open();
    EXPECT_EQ(t.takeWarnings(),
              std::vector<std::string>{"hostbridge: Unable to parse subnet specifier '10.0.0.0', "
                                       "using default '172.20.51.0/24'."});
    // The text has no prefix length, so it is rejected as a whole: the gateway comes from the
    // default subnet and not from 10.0.0.0.
    EXPECT_EQ(t.backend().stack()->ipv4.gateway(), ip("172.20.51.254"));
    EXPECT_EQ(t.backend().stack()->ethernet.own_mac(), kStackMac);
}

TEST(UserNetBackEnd, TheResolverFileGivesNameServersAndSearchDomains) {
    UserNetUnderTest t(loom::Params{{"userNetSubnet", "10.9.0.0/16"}});
    char name[] = "/tmp/zrk_resolv_XXXXXX";
    // mkstemp creates the file and opens it; the descriptor is closed at once because just the
    // name is needed. The temporary stream on the next line is flushed at the end of its
    // statement, before prepare() reads the file.
    close(mkstemp(name));
    std::ofstream(name) << "nameserver 127.0.0.1\nnameserver 127.0.0.2\nsearch aa.bb\n";
    t.messages.control.connector.configure({});
    t.backend().setResolverFile(name);
    t.backend().prepare();
    std::remove(name);
    // This local name hides the packet builder ipv4() for the rest of the test.
    const auto& ipv4 = t.backend().stack()->ipv4;
    EXPECT_EQ(ipv4.host_name_server(ip("10.9.255.254")), ip("127.0.0.1"));
    EXPECT_EQ(ipv4.host_name_server(ip("10.9.255.252")), ip("127.0.0.2"));
    EXPECT_EQ(t.backend().stack()->search_domains, std::vector<std::string>{"aa.bb"});
    EXPECT_TRUE(t.takeWarnings().empty());
}

TEST(UserNetBackEnd, GuestFramesReachTheStackAndItsAnswersTheController) {
    UserNetUnderTest t;
    t.open();
    t.exchange(ethernet(UserNetProxy::kBroadcastMac, 0x0806, arp(1, kGuest, kGateway)), 1);
    EXPECT_EQ(parse(t.controller.received.at(0)).type, 0x0806);
    // 14 bytes of Ethernet header and 28 of ARP: the answer is not padded to the 60-byte Ethernet
    // minimum.
    EXPECT_EQ(t.controller.received.at(0).size(), 42u);

    const Bytes echo = icmpEcho(8, 9, 1, bytesOf("ping"));
    // The ARP answer is still in `received`, so the total to wait for is 2. The echo must come
    // back as type 0 with the other fields and the data unchanged.
    t.exchange(ethernet(kStackMac, 0x0800, ipv4(kGuest, kGateway, 1, echo)), 2);
    EXPECT_EQ(parse(t.controller.received.at(1)).payload, icmpEcho(0, 9, 1, bytesOf("ping")));
}

TEST(UserNetBackEnd, AGuestDatagramComesBackFromALoopbackEchoServer) {
    UserNetUnderTest t;
    t.open();
    t.exchange(ethernet(UserNetProxy::kBroadcastMac, 0x0806, arp(1, kGuest, kGateway)), 1);

    LocalSocket server(SOCK_DGRAM);
    t.controller.send(udpFrame(ip("127.0.0.1"), 4000, server.port, bytesOf("hello")));
    // exchange() does not fit here, because the server has to answer between the two halves. One
    // pass carries the datagram from the ring to a host socket, and the blocking recvfrom below
    // covers its way over loopback.
    t.backend().process();

    char buffer[64];
    sockaddr_in from{};
    socklen_t size = sizeof from;
    const ssize_t got =
        recvfrom(server.fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &size);
    // A fatal check, since without the datagram no answer would come and the loop below would not
    // end.
    ASSERT_EQ(got, 5);
    // `from` is the flow's host socket, and the stack accepts the answer because the flow has sent
    // to this server.
    sendto(server.fd, buffer, 5, 0, reinterpret_cast<sockaddr*>(&from), size);
    while (t.controller.received.size() < 2) {
        t.backend().process();
        t.scheduler.serveCallbacks();
    }
    const Parsed reply = parse(t.controller.received.at(1));
    EXPECT_EQ(reply.source, ip("127.0.0.1"));
    EXPECT_EQ(reply.sourcePort, server.port);
    EXPECT_EQ(reply.destinationPort, 4000);
    EXPECT_EQ(reply.data, bytesOf("hello"));
}

TEST(UserNetBackEnd, PortForwardsAreBoundAgainAtEveryPrepare) {
    uint16_t port;
    {
        // Binding a socket finds a free port, and leaving the scope gives it up so that the
        // forward can bind it.
        LocalSocket unused(SOCK_STREAM);
        port = unused.port;
    }
    loom::Params params;
    // The entry "8080" lacks an '='. It costs one warning and is skipped, while the valid entry
    // before it still takes effect.
    params.emplace("userNetPorts", std::to_string(port) + "=22,8080");
    UserNetUnderTest t(params);
    t.open();
    const std::string expected = std::to_string(port) + "=22";
    EXPECT_EQ(t.backend().actualPorts(), expected);
    EXPECT_EQ(t.takeWarnings(),
              std::vector<std::string>{"hostbridge: Unable to find '=' in port specification '8080'"});
    // The old world's listener is closed before the new one binds.
    t.backend().prepare();
    EXPECT_EQ(t.backend().actualPorts(), expected);
    // The text is parsed again at each prepare(), so the warning appears once more; the first was
    // already taken above.
    EXPECT_EQ(t.takeWarnings().size(), 1u);
}

}  // namespace
}  // namespace usernet_test
