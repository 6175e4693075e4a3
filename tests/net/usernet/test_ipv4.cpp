// IPv4: header checks, ICMP errors for expired datagrams and unknown
// protocols, reassembly with its bounds, fragmentation and identification.
#include <gtest/gtest.h>

#include "tests/net/usernet/stack_fixture.h"

namespace usernet_test {
namespace {

// Sends whole and broken IPv4 datagrams into the stack and checks what it forwards, answers, holds
// back or drops. Forwarded UDP shows up as sockets in f.world.udp, answers as frames, and waiting
// fragments as entries of the reassembly table. The braces after a payload give the time to live,
// the identification and the fragment field, whose offset counts units of eight bytes. Tests that
// expect an answer have the guest's MAC learned first; those that only look at sockets or the
// table need not. The last test drives output directly.
const ipv4_address kOutside = ip("127.0.0.1");

Bytes counting(std::size_t length) {
    Bytes bytes(length);
    // Since 7 is odd, the values repeat only after 256 bytes, so a piece put in the wrong place
    // shows up in a comparison.
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(i * 7);
    return bytes;
}

Bytes ipFrame(const Bytes& datagram) {
    return ethernet(kStackMac, 0x0800, datagram);
}

TEST(UserNetIpv4, AnExpiredDatagramGetsTimeExceededFromTheGateway) {
    StackFixture f;
    f.learnGuest();
    const Bytes datagram =
        ipv4(kGuest, kOutside, 17, udp(kGuest, kOutside, 1000, 7, counting(100)), {0, 5, 0});
    f.input(ipFrame(datagram));
    const auto frames = f.world.takeFrames();
    ASSERT_EQ(frames.size(), 1u);
    const Parsed p = parse(frames[0]);
    EXPECT_EQ(p.source, kGateway);
    EXPECT_EQ(p.destination, kGuest);
    EXPECT_EQ(p.protocol, 1);
    // The error quotes the IP header and the next 64 bytes, 84 of the 128 that were sent.
    ASSERT_EQ(p.payload.size(), 8u + 20 + 64);
    EXPECT_EQ(p.payload[0], 11);
    EXPECT_EQ(p.payload[1], 0);
    // Summed together with its own checksum field, an intact message gives zero.
    EXPECT_EQ(internetChecksum(p.payload), 0);
    EXPECT_EQ(Bytes(p.payload.begin() + 8, p.payload.end()), Bytes(datagram.begin(), datagram.begin() + 84));
    EXPECT_TRUE(f.world.udp.empty()) << "not forwarded";
}

TEST(UserNetIpv4, AnUnknownProtocolGetsProtocolUnreachable) {
    StackFixture f;
    f.learnGuest();
    f.input(ipFrame(ipv4(kGuest, kOutside, 47, counting(10))));
    const auto frames = f.world.takeFrames();
    ASSERT_EQ(frames.size(), 1u);
    const Parsed p = parse(frames[0]);
    EXPECT_EQ(p.payload[0], 3);
    EXPECT_EQ(p.payload[1], 2);
    // At 30 bytes the datagram is short enough to be quoted whole.
    EXPECT_EQ(p.payload.size(), 8u + 30);
    f.input(ipFrame(ipv4(kGuest, kOutside, 6, counting(20))));
    EXPECT_TRUE(f.world.frames.empty()) << "TCP is dropped without an answer";
}

TEST(UserNetIpv4, MalformedDatagramsAreDropped) {
    StackFixture f;
    f.learnGuest();
    // Unchanged, this datagram would get a protocol unreachable, so silence means that the altered
    // copy was dropped.
    const Bytes good = ipv4(kGuest, kOutside, 47, counting(10));
    Bytes badChecksum = good;
    badChecksum[10] ^= 1;
    Bytes version6 = good;
    version6[0] = 0x65;
    Bytes shortIhl = good;
    // A header length of 4 words is 16 bytes, under the minimum of 20.
    shortIhl[0] = 0x44;
    Bytes truncated = good;
    // The total length now promises one byte more than the frame holds.
    truncated.pop_back();
    Bytes headerOnly(good.begin(), good.begin() + 19);
    Bytes lengthInsideHeader = ipv4(kGuest, kOutside, 47, {});
    lengthInsideHeader[3] = 19;
    // The checksum field has to be zero while the new sum is taken. With the sum right again, only
    // the total length of 19, less than the header, is wrong.
    lengthInsideHeader[11] = 0;
    lengthInsideHeader[10] = 0;
    const uint16_t sum = internetChecksum(lengthInsideHeader);
    lengthInsideHeader[10] = static_cast<uint8_t>(sum >> 8);
    lengthInsideHeader[11] = static_cast<uint8_t>(sum);
    for (const Bytes& bad : {badChecksum, version6, shortIhl, truncated, headerOnly, lengthInsideHeader})
        f.input(ipFrame(bad));
    EXPECT_TRUE(f.world.frames.empty());
    Bytes padded = good;
    padded.resize(good.size() + 12);  // Ethernet padding is ignored
    f.input(ipFrame(padded));
    EXPECT_EQ(f.world.frames.size(), 1u);
}

TEST(UserNetIpv4, TwoFragmentsLastFirstAreDeliveredOnce) {
    StackFixture f;
    const Bytes whole = udp(kGuest, kOutside, 1000, 7, counting(100));  // 108 bytes
    const Bytes first(whole.begin(), whole.begin() + 64);
    const Bytes second(whole.begin() + 64, whole.end());
    // The last 44 bytes, at offset 64, with the more-fragments bit clear. They give the full
    // length but cannot be delivered without the start.
    f.input(ipFrame(ipv4(kGuest, kOutside, 17, second, {64, 77, 64 / 8})));
    EXPECT_TRUE(f.world.udp.empty());
    f.input(ipFrame(ipv4(kGuest, kOutside, 17, first, {64, 77, 0x2000})));
    ASSERT_EQ(f.world.udp.size(), 1u);
    EXPECT_EQ(f.world.udp[0]->sent, (std::vector<Datagram>{{kOutside, 7, counting(100)}}));
    const auto tags = f.world.takeTags();
    EXPECT_EQ(std::count(tags.begin(), tags.end(), "ipv4fragin"), 2);
    // Both pieces are tagged as fragments, and the joined datagram passes as input once.
    EXPECT_EQ(std::count(tags.begin(), tags.end(), "ipv4in"), 1);
    EXPECT_EQ(f.stack.ipv4.reassembly().entries(), 0u);
}

TEST(UserNetIpv4, AFragmentBeyondTheLengthFieldsReachIsIgnored) {
    StackFixture f;
    // A datagram holds at most 65535 bytes, which leaves 65515 after a 20-byte header.
    const uint16_t lastOffset = 65512 / 8;  // 65512 + 4 > 65515
    f.input(ipFrame(ipv4(kGuest, kOutside, 17, counting(4), {64, 9, lastOffset})));
    EXPECT_EQ(f.stack.ipv4.reassembly().entries(), 0u);
    f.input(ipFrame(ipv4(kGuest, kOutside, 17, counting(3), {64, 9, lastOffset})));
    EXPECT_EQ(f.stack.ipv4.reassembly().entries(), 1u) << "65512 + 3 still fits";
}

TEST(UserNetIpv4, TheReassemblyTableKeepsAtMost64Entries) {
    StackFixture f;
    for (uint16_t id = 0; id < 70; ++id) {
        f.world.clock = id;  // earlier entries expire earlier
        f.input(ipFrame(ipv4(kGuest, kOutside, 17, counting(8), {64, id, 0x2000})));
    }
    // The last six fragments still got in, at the cost of the oldest entries, ids 0 to 5.
    EXPECT_EQ(f.stack.ipv4.reassembly().entries(), 64u);
    // The oldest were replaced: completing id 0 starts afresh and waits.
    f.input(ipFrame(ipv4(kGuest, kOutside, 17, counting(8), {64, 0, 1})));
    EXPECT_TRUE(f.world.udp.empty());
    // Once every entry has expired, a new fragment clears them all.
    f.world.clock = 64 * 1000 + 100;
    // The youngest entries date from clock 69, more than 64 seconds before this.
    f.input(ipFrame(ipv4(kGuest, kOutside, 17, counting(8), {64, 500, 0x2000})));
    EXPECT_EQ(f.stack.ipv4.reassembly().entries(), 1u);
}

TEST(UserNetIpv4, ALargeEchoReplyLeavesInThreeFragments) {
    StackFixture f;
    f.learnGuest();
    // 2992 bytes and the eight-byte ICMP header make 3000. With 1480 bytes to a frame that is
    // 1480, 1480 and 40.
    f.input(ipFrame(ipv4(kGuest, kGateway, 1, icmpEcho(8, 3, 4, counting(2992)))));
    const auto frames = f.world.takeFrames();
    ASSERT_EQ(frames.size(), 3u);
    const struct {
        std::size_t length;
        // The offsets are 1480 / 8 = 185 and 2960 / 8 = 370; 0x2000, more fragments, is set on all
        // but the last.
        uint16_t fragment;
    } expected[] = {{1480, 0x2000 | 0}, {1480, 0x2000 | 185}, {40, 370}};
    Bytes message;
    for (std::size_t i = 0; i < 3; ++i) {
        const Parsed p = parse(frames[i]);
        EXPECT_EQ(p.payload.size(), expected[i].length);
        EXPECT_EQ(p.fragment, expected[i].fragment);
        // The receiver joins fragments by this number, so the three have to share it.
        EXPECT_EQ(p.identification, parse(frames[0]).identification);
        EXPECT_TRUE(p.headerChecksumOk);
        message.insert(message.end(), p.payload.begin(), p.payload.end());
    }
    EXPECT_EQ(message, icmpEcho(0, 3, 4, counting(2992)));
}

TEST(UserNetIpv4, TheIdentificationCountsAndWraps) {
    StackFixture f;
    f.learnGuest();
    UserNetProxy::packet_buffer payload;
    payload.put_u32(0);
    // These take the numbers 0 to 65534, so the next datagram gets 65535 and the one after it 0.
    for (uint32_t i = 0; i < 65535; ++i) f.stack.ipv4.output(kGateway, kGuest, 17, payload, true);
    f.world.takeFrames();
    f.stack.ipv4.output(kGateway, kGuest, 17, payload, true);
    // A different source goes on with the same count.
    f.stack.ipv4.output(kOutside, kGuest, 17, payload, true);
    const auto frames = f.world.takeFrames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(parse(frames[0]).identification, 65535);
    EXPECT_EQ(parse(frames[1]).identification, 0);
    EXPECT_EQ(parse(frames[1]).source, kOutside) << "an outside source is kept in the header";
    // Byte 1 of the header is the type of service, and byte 8 the time to live.
    EXPECT_EQ(parse(frames[1]).ip[1], 0x10);
    EXPECT_EQ(parse(frames[1]).ip[8], 64);
}

}  // namespace
}  // namespace usernet_test
