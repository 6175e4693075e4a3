// ICMP: echo replies for stack addresses, protocol unreachable for outside
// ones, silence for broadcast and guests, and no error about an error.
#include <gtest/gtest.h>

#include "net/usernet/ipv4.h"
#include "tests/net/usernet/stack_fixture.h"

namespace usernet_test {
namespace {

// Sends ICMP messages from the guest and looks at what comes back. The helper wraps a message in
// IPv4 and Ethernet, feeds it in and drains the frames, so each call sees only its own answers.
// The tests first have the guest's MAC learned, because otherwise an answer would be held up by an
// ARP request. The last test skips the input path and calls send_error itself with the head of an
// offending datagram.
std::vector<Bytes> ping(StackFixture& f, const char* destination, const Bytes& message) {
    f.input(ethernet(kStackMac, 0x0800, ipv4(kGuest, ip(destination), 1, message)));
    return f.world.takeFrames();
}

TEST(UserNetIcmp, StackAddressesAnswerWithTheSameIdentifierSequenceAndData) {
    StackFixture f;
    f.learnGuest();
    for (const char* address : {"172.20.51.254", "172.20.51.253"}) {
        const auto frames = ping(f, address, icmpEcho(8, 0x1234, 7, bytesOf("abcdefgh")));
        ASSERT_EQ(frames.size(), 1u) << address;
        const Parsed p = parse(frames[0]);
        // The answer comes from the address that was pinged, not from the gateway for both.
        EXPECT_EQ(p.source, ip(address));
        EXPECT_EQ(p.destination, kGuest);
        EXPECT_EQ(p.payload, icmpEcho(0, 0x1234, 7, bytesOf("abcdefgh")));
    }
}

TEST(UserNetIcmp, AnOutsideAddressAnswersProtocolUnreachableFromTheGateway) {
    StackFixture f;
    f.learnGuest();
    const Bytes request = icmpEcho(8, 1, 1, bytesOf("x"));
    const auto frames = ping(f, "8.8.8.8", request);
    ASSERT_EQ(frames.size(), 1u);
    const Parsed p = parse(frames[0]);
    EXPECT_EQ(p.source, ip("172.20.51.254"));
    EXPECT_EQ(p.payload[0], 3);
    EXPECT_EQ(p.payload[1], 2);
    // After the eight-byte ICMP header comes the offending datagram, here all 29 bytes of it.
    EXPECT_EQ(Bytes(p.payload.begin() + 8, p.payload.end()), ipv4(kGuest, ip("8.8.8.8"), 1, request));
}

TEST(UserNetIcmp, BroadcastGuestsBadChecksumsAndOtherTypesGetNoAnswer) {
    StackFixture f;
    f.learnGuest();
    Bytes badSum = icmpEcho(8, 1, 1, bytesOf("x"));
    // Flips a bit of the identifier after the checksum was computed.
    badSum[4] ^= 1;
    EXPECT_TRUE(ping(f, "172.20.51.255", icmpEcho(8, 1, 1, {})).empty());
    EXPECT_TRUE(ping(f, "172.20.51.9", icmpEcho(8, 1, 1, {})).empty());
    EXPECT_TRUE(ping(f, "172.20.51.254", badSum).empty());
    EXPECT_TRUE(ping(f, "172.20.51.254", icmpEcho(13, 1, 1, {})).empty());
    // An unreachable message to an outside address: an echo request there would get an error, but
    // this is one itself.
    Bytes unreachable = icmpEcho(3, 0, 0, Bytes(28, 0));
    EXPECT_TRUE(ping(f, "8.8.8.8", unreachable).empty());
}

TEST(UserNetIcmp, ErrorsAreNeverSentAboutIcmpOtherThanEchoRequests) {
    StackFixture f;
    f.learnGuest();
    const auto headOf = [](const Bytes& datagram) {
        UserNetProxy::datagram_head head;
        // A head holds only the first bytes of a datagram, so longer ones are cut to its array.
        head.length = static_cast<uint32_t>(std::min<std::size_t>(datagram.size(), head.bytes.size()));
        std::copy(datagram.begin(), datagram.begin() + head.length, head.bytes.begin());
        return head;
    };
    const ipv4_address outside = ip("8.8.8.8");
    const struct {
        const char* name;
        UserNetProxy::datagram_head head;
        bool sent;
    } cases[] = {
        {"echo reply", headOf(ipv4(kGuest, outside, 1, icmpEcho(0, 1, 1, {}))), false},
        {"an error", headOf(ipv4(kGuest, outside, 1, icmpEcho(3, 0, 0, Bytes(28, 0)))), false},
        {"header only", headOf(ipv4(kGuest, outside, 1, {})), false},
        {"echo request", headOf(ipv4(kGuest, outside, 1, icmpEcho(8, 1, 1, {}))), true},
        {"udp", headOf(ipv4(kGuest, outside, 17, Bytes(8, 0))), true},
        {"fifteen bytes", headOf(Bytes(15, 0x45)), false},
    };
    for (const auto& c : cases) {
        f.stack.icmp.send_error(UserNetProxy::ICMPv4::kHostUnreachable, c.head, ip("172.20.51.254"));
        // takeFrames empties the list, so each case is counted by itself.
        EXPECT_EQ(f.world.takeFrames().size(), c.sent ? 1u : 0u) << c.name;
    }
}

}  // namespace
}  // namespace usernet_test
