// UDP: forwarding per guest flow, the name relay, the DHCP hand-off, drops
// into the subnet, replies only from known peers, and flow expiry.
#include <gtest/gtest.h>

#include "tests/net/usernet/stack_fixture.h"

namespace usernet_test {
namespace {

const ipv4_address kEcho = ip("127.0.0.1");

// With the host name servers 127.0.0.53 (offered as the gateway) and
// 127.0.0.54 (offered as 172.20.51.252).
struct UdpFixture : StackFixture {
    // Registration order fixes the mapping that the relay tests rely on: the first server is
    // reached through kGateway, the second through 172.20.51.252. Swapping the two calls would
    // swap the expected host addresses.
    UdpFixture() {
        stack.ipv4.add_name_server(ip("127.0.0.53"));
        stack.ipv4.add_name_server(ip("127.0.0.54"));
        learnGuest();
    }
    // The count check is not fatal, so with two sockets the first is still returned, while with
    // none at() throws. The reference ends with the flow that owns the socket, so fetch it again
    // after an expiry.
    FakeUdpSocket& onlySocket() {
        EXPECT_EQ(world.udp.size(), 1u);
        return *world.udp.at(0);
    }
    // The one datagram the guest got.
    Parsed toGuest() {
        // takeFrames empties the world's list, which is why later checks of world.frames see just
        // what came afterwards. With no frame, a default Parsed lets the caller's field checks
        // fail without reading past the list.
        const auto frames = world.takeFrames();
        EXPECT_EQ(frames.size(), 1u);
        return frames.empty() ? Parsed{} : parse(frames[0]);
    }
};

TEST(UserNetUdp, ANameQueryToTheGatewayIsRelayedAndAnsweredFromIt) {
    UdpFixture f;
    f.input(udpFrame(kGateway, 5353, 53, bytesOf("query")));
    FakeUdpSocket& socket = f.onlySocket();
    EXPECT_EQ(socket.sent, (std::vector<Datagram>{{ip("127.0.0.53"), 53, bytesOf("query")}}));
    socket.deliver({ip("127.0.0.53"), 53, bytesOf("answer")});
    const Parsed p = f.toGuest();
    EXPECT_EQ(p.source, kGateway);
    EXPECT_EQ(p.sourcePort, 53);
    EXPECT_EQ(p.destination, kGuest);
    EXPECT_EQ(p.destinationPort, 5353);
    EXPECT_EQ(p.data, bytesOf("answer"));

    // The port is the right one, 53, so the unregistered address alone makes the stack discard
    // this reply.
    socket.deliver({ip("127.0.0.9"), 53, bytesOf("forged")});
    EXPECT_TRUE(f.world.frames.empty()) << "only registered name servers answer a relay";
    socket.deliver({ip("127.0.0.54"), 53, bytesOf("second")});
    EXPECT_EQ(f.toGuest().source, ip("172.20.51.252"));
}

TEST(UserNetUdp, AQueryToTheSecondOfferedServerGoesToItsHostServer) {
    UdpFixture f;
    f.input(udpFrame(ip("172.20.51.252"), 5353, 53, bytesOf("q")));
    EXPECT_EQ(f.onlySocket().sent.at(0).address, ip("127.0.0.54"));
}

TEST(UserNetUdp, AnOutsideDestinationIsForwardedUnchanged) {
    UdpFixture f;
    f.input(udpFrame(kEcho, 4000, 7, bytesOf("hello")));
    FakeUdpSocket& socket = f.onlySocket();
    EXPECT_EQ(socket.sent, (std::vector<Datagram>{{kEcho, 7, bytesOf("hello")}}));
    socket.deliver({kEcho, 7, bytesOf("hello")});
    const Parsed p = f.toGuest();
    EXPECT_EQ(p.source, kEcho);
    EXPECT_EQ(p.sourcePort, 7);
    EXPECT_EQ(p.destinationPort, 4000);
    EXPECT_EQ(p.data, bytesOf("hello"));
}

TEST(UserNetUdp, TwoServersShareOneFlowAndStrangersAreNotRelayed) {
    UdpFixture f;
    f.input(udpFrame(kEcho, 4000, 7, bytesOf("a")));
    // Same guest address and source port as the first datagram, so the same flow and host socket
    // serve both destinations.
    f.input(udpFrame(ip("127.0.0.2"), 4000, 9, bytesOf("b")));
    FakeUdpSocket& socket = f.onlySocket();
    EXPECT_EQ(socket.sent.size(), 2u);
    EXPECT_FALSE(f.stack.udp.find(kGuest, 4000)->name_relay());
    socket.deliver({ip("127.0.0.2"), 9, bytesOf("from b")});
    socket.deliver({kEcho, 7, bytesOf("from a")});
    EXPECT_EQ(f.world.takeFrames().size(), 2u);
    // A peer must match in address and port together: this one has a known host with a new port,
    // the next a known port with a new host.
    socket.deliver({kEcho, 8, bytesOf("other port")});
    socket.deliver({ip("127.0.0.3"), 7, bytesOf("other host")});
    EXPECT_TRUE(f.world.frames.empty());
}

TEST(UserNetUdp, AFlowForgetsItsOldestDestinationAfter64) {
    UdpFixture f;
    // All 65 datagrams leave from guest port 4000 and so share one flow. Its list holds 64
    // destinations, so adding port 65 pushes out port 1 and leaves 2 to 65.
    for (uint16_t port = 1; port <= 65; ++port) f.input(udpFrame(kEcho, 4000, port, bytesOf("x")));
    FakeUdpSocket& socket = f.onlySocket();
    socket.deliver({kEcho, 1, bytesOf("forgotten")});
    EXPECT_TRUE(f.world.frames.empty());
    // Port 2 is now the oldest entry still held, which shows that exactly one was dropped.
    socket.deliver({kEcho, 2, bytesOf("remembered")});
    EXPECT_EQ(f.world.takeFrames().size(), 1u);
}

TEST(UserNetUdp, DatagramsIntoTheSubnetAreDropped) {
    UdpFixture f;
    const Bytes dhcpLike = bytesOf("not really dhcp");
    f.input(udpFrame(ip("172.20.51.2"), 4000, 7, dhcpLike));     // another guest
    f.input(udpFrame(ip("172.20.51.253"), 4000, 53, dhcpLike));  // the host alias
    f.input(udpFrame(kGateway, 4000, 7, dhcpLike));              // no such service
    f.input(udpFrame(ip("172.20.51.253"), 68, 67, dhcpLike));    // DHCP to another stack address
    // No host socket was opened and the guest got no frame back, so these drops are silent.
    EXPECT_TRUE(f.world.udp.empty());
    EXPECT_TRUE(f.world.frames.empty());
}

TEST(UserNetUdp, DhcpFromPort68ReachesTheServerAndFrom1068DoesNot) {
    UdpFixture f;
    const Bytes tooShort(10, 0);  // the server reads it and finds it short
    // The source port is the sole difference from the next datagram. The last tag being the
    // general UDP one shows that the DHCP server was not entered.
    f.input(udpFrame(ip("255.255.255.255"), 1068, 67, tooShort, ip("0.0.0.0")));
    EXPECT_TRUE(f.world.takeTags().back() == "udpin");
    f.input(udpFrame(ip("255.255.255.255"), 68, 67, tooShort, ip("0.0.0.0")));
    EXPECT_EQ(f.world.takeTags().back(), "dhcpv4in");
    // The server is reached by unicast to the gateway as well as by broadcast.
    f.input(udpFrame(kGateway, 68, 67, tooShort));
    EXPECT_EQ(f.world.takeTags().back(), "dhcpv4in");
}

TEST(UserNetUdp, BadLengthsAndChecksumsAreDropped) {
    UdpFixture f;
    Bytes seven = udp(kGuest, kEcho, 4000, 7, {});
    // Bytes 4 and 5 hold the UDP length. 7 is less than the 8-byte header itself, and the zeroed
    // checksum leaves the length as the reason to refuse it.
    seven[5] = 7;
    seven[6] = seven[7] = 0;  // unchecked
    Bytes longer = udp(kGuest, kEcho, 4000, 7, bytesOf("abc"));
    // The datagram has 8 + 3 = 11 bytes but claims 12, one more than the IP packet carries.
    longer[5] = 12;
    Bytes badSum = udp(kGuest, kEcho, 4000, 7, bytesOf("abc"));
    badSum[7] ^= 1;
    for (const Bytes& bad : {seven, longer, badSum})
        f.input(ethernet(kStackMac, 0x0800, ipv4(kGuest, kEcho, 17, bad)));
    EXPECT_TRUE(f.world.udp.empty());

    // A zero checksum means that the sender computed none, so this datagram must pass. Its length
    // field says 11 while 12 bytes follow the IP header, and the length field decides what is
    // forwarded.
    Bytes unchecked = udp(kGuest, kEcho, 4000, 7, bytesOf("abc"));
    unchecked[6] = unchecked[7] = 0;
    unchecked.push_back('!');  // beyond the length field: not sent
    f.input(ethernet(kStackMac, 0x0800, ipv4(kGuest, kEcho, 17, unchecked)));
    EXPECT_EQ(f.onlySocket().sent.at(0).data, bytesOf("abc"));
}

TEST(UserNetUdp, AnIdleFlowExpiresAndTheNextDatagramOpensANewSocket) {
    UdpFixture f;
    f.world.clock = 1000;
    f.input(udpFrame(kEcho, 4000, 7, bytesOf("a")));
    f.world.clock = 2000;
    f.onlySocket().deliver({kEcho, 7, bytesOf("r")});
    auto* flow = f.stack.udp.find(kGuest, 4000);
    // The reply at 2000 moves the deadline to 2000 + 300000 = 302000; counted from the request it
    // would have been 301000.
    EXPECT_EQ(flow->next_deadline(), 302000u) << "a reply counts as activity";
    // The port is copied now because the expiry below destroys the socket.
    const uint16_t oldPort = f.onlySocket().localPort;
    f.world.clock = 302000;
    // The clock stands exactly at the deadline, which already counts as expired. The flow leaves
    // the table here, so the pointer must not be used afterwards.
    flow->timer_expired();
    EXPECT_TRUE(f.world.udp.empty());
    EXPECT_EQ(f.stack.udp.flows(), 0u);
    f.input(udpFrame(kEcho, 4000, 7, bytesOf("b")));
    EXPECT_NE(f.onlySocket().localPort, oldPort);
}

TEST(UserNetUdp, AComputedZeroChecksumIsSentAsOnes) {
    StackFixture f;
    f.learnGuest();
    // Chosen so that the checksum computes to 0: the pseudo-header and
    // header sum to 0xFFFF with this payload word.
    Bytes probe = udp(kEcho, ip("172.20.51.1"), 7, 4000, {0, 0});
    // With a zero payload word the checksum field is the complement of the remaining sum. Sending
    // that field as the payload completes the sum: if the rest adds up to 0x1234, the field is
    // 0xEDCB, the total 0xFFFF and its complement 0. The probe must have the same addresses, ports
    // and length as the real datagram, since they enter the sum.
    const uint16_t sum = static_cast<uint16_t>(probe[6] << 8 | probe[7]);
    const Bytes payload = {static_cast<uint8_t>(sum >> 8), static_cast<uint8_t>(sum)};
    f.stack.udp.output(kEcho, ip("172.20.51.1"), 7, 4000, payload.data(), payload.size());
    const Parsed p = parse(f.world.takeFrames().at(0));
    // On the wire 0 would mean "no checksum", so the equivalent 0xFFFF goes out.
    EXPECT_EQ(p.payload[6], 0xFF);
    EXPECT_EQ(p.payload[7], 0xFF);
}

}  // namespace
}  // namespace usernet_test
