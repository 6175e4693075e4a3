// Ethernet input and ARP: what is accepted, what is answered, what is
// learned, and the bounded table.
#include <gtest/gtest.h>

#include "tests/net/usernet/stack_fixture.h"

namespace usernet_test {
namespace {

using UserNetProxy::kBroadcastMac;

// Feeds hand-built Ethernet frames to a stack and judges it by the frames it sends back and by
// what its ARP table holds. Each test makes its own StackFixture, so no address learned in one is
// known in another. Sent frames pile up in f.world until takeFrames drains them. The helper
// addresses its frames to broadcast, so a test that needs another destination or EtherType builds
// the frame itself.
Bytes arpFrame(uint16_t operation, const char* sender, const char* target,
               const mac_address& mac = kGuestMac) {
    return ethernet(kBroadcastMac, 0x0806, arp(operation, ip(sender), ip(target), mac), mac);
}

TEST(UserNetArp, ShortFramesAndPacketsChangeNothing) {
    StackFixture f;
    // Thirteen bytes are one short of an Ethernet header; the ARP packet below is cut from 28
    // bytes to 20.
    f.input(Bytes(13, 0xFF));
    Bytes shortArp = arp(1, ip("172.20.51.1"), ip("172.20.51.254"));
    shortArp.resize(20);
    f.input(ethernet(kBroadcastMac, 0x0806, shortArp));
    Bytes otherHardware = arp(1, ip("172.20.51.1"), ip("172.20.51.254"));
    // The low byte of the hardware type, where Ethernet is 1.
    otherHardware[1] = 6;
    f.input(ethernet(kBroadcastMac, 0x0806, otherHardware));
    EXPECT_TRUE(f.world.frames.empty());
    // Silence is not enough here, since an accepted packet could still have taught the stack its
    // sender.
    EXPECT_EQ(f.stack.arp.entries(), 0u);
}

TEST(UserNetArp, RequestsForStackAndOutsideAddressesAreAnswered) {
    StackFixture f;
    for (const char* target : {"172.20.51.254", "8.8.8.8", "172.20.51.253"}) {
        f.input(arpFrame(1, "172.20.51.1", target));
        const auto frames = f.world.takeFrames();
        ASSERT_EQ(frames.size(), 1u) << target;
        const Bytes& reply = frames[0];
        // 14 bytes of Ethernet header and 28 of ARP.
        ASSERT_EQ(reply.size(), 42u) << "unpadded";
        const Parsed p = parse(reply);
        EXPECT_EQ(p.destinationMac, kGuestMac);
        EXPECT_EQ(p.sourceMac, kStackMac);
        EXPECT_EQ(p.type, 0x0806);
        const Bytes expected = arp(2, ip(target), ip("172.20.51.1"), kStackMac);
        // Target hardware address: the requester's.
        Bytes withTarget = expected;
        std::copy(kGuestMac.begin(), kGuestMac.end(), withTarget.begin() + 18);
        EXPECT_EQ(Bytes(reply.begin() + 14, reply.end()), withTarget) << target;
    }
    // takeFrames leaves the tags alone, so the list holds four for each of the three targets.
    EXPECT_EQ(f.world.takeTags(),
              (std::vector<std::string>{"etherin", "arpin", "arpout", "etherout", "etherin", "arpin",
                                        "arpout", "etherout", "etherin", "arpin", "arpout", "etherout"}));
}

TEST(UserNetArp, GuestAddressesAndRepliesAreOnlyLearned) {
    StackFixture f;
    // Another guest has to answer for .2 itself, and .255 is the subnet's broadcast address.
    f.input(arpFrame(1, "172.20.51.1", "172.20.51.2"));
    f.input(arpFrame(1, "172.20.51.1", "172.20.51.255"));
    const mac_address other = {2, 0, 0, 0, 0, 9};
    f.input(arpFrame(2, "172.20.51.9", "172.20.51.9", other));  // gratuitous
    EXPECT_TRUE(f.world.frames.empty());
    EXPECT_EQ(f.stack.arp.lookup(ip("172.20.51.1")), kGuestMac);
    EXPECT_EQ(f.stack.arp.lookup(ip("172.20.51.9")), other);
}

TEST(UserNetArp, OnlyOwnAndBroadcastDestinationsAreTaken) {
    StackFixture f;
    const Bytes request = arp(1, ip("172.20.51.1"), ip("172.20.51.254"));
    f.input(ethernet({0x01, 0x00, 0x5e, 0x00, 0x00, 0x01}, 0x0806, request));
    f.input(ethernet({0x02, 0, 0, 0, 0, 7}, 0x0806, request));
    f.input(ethernet(kBroadcastMac, 0x86DD, request));
    EXPECT_TRUE(f.world.frames.empty());
    // The same request is answered here, so the silence before came from the destination or the
    // EtherType.
    f.input(ethernet(kStackMac, 0x0806, request));
    EXPECT_EQ(f.world.frames.size(), 1u);
}

TEST(UserNetArp, TheFirstPacketToAnUnknownGuestBecomesARequest) {
    StackFixture f;
    f.input(ethernet(kStackMac, 0x0800,
                     ipv4(ip("172.20.51.7"), ip("172.20.51.254"), 1, icmpEcho(8, 1, 1, bytesOf("ping")))));
    const auto frames = f.world.takeFrames();
    ASSERT_EQ(frames.size(), 1u);
    const Parsed p = parse(frames[0]);
    EXPECT_EQ(p.destinationMac, kBroadcastMac);
    EXPECT_EQ(p.type, 0x0806);
    Bytes expected = arp(1, ip("172.20.51.254"), ip("172.20.51.7"), kStackMac);
    // Bytes 18 to 23 are the target hardware address.
    std::fill(expected.begin() + 18, expected.begin() + 24, 0xFF);
    EXPECT_EQ(Bytes(frames[0].begin() + 14, frames[0].end()), expected);
}

TEST(UserNetArp, TheTableKeepsAtMost4096AddressesAndStillUpdatesKnownOnes) {
    StackFixture f;
    for (uint32_t i = 0; i < 4097; ++i) {
        const ipv4_address sender = UserNetProxy::to_network(0x0A000000 + i);
        f.input(ethernet(kBroadcastMac, 0x0806, arp(2, sender, sender)));
    }
    EXPECT_EQ(f.stack.arp.entries(), 4096u);
    EXPECT_EQ(f.stack.arp.lookup(UserNetProxy::to_network(0x0A000000 + 4096)), std::nullopt);
    const mac_address moved = {2, 0, 0, 0, 0, 0x42};
    const ipv4_address first = UserNetProxy::to_network(0x0A000000);
    f.input(ethernet(kBroadcastMac, 0x0806, arp(2, first, first, moved)));
    EXPECT_EQ(f.stack.arp.lookup(first), moved);
}

}  // namespace
}  // namespace usernet_test
