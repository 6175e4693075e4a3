// The shared building blocks: bounded reading, buffer growth, headers put
// in front, a connection's stream storage and the three forms of the
// checksum.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "net/usernet/ipv4.h"
#include "net/usernet/packet.h"
#include "net/usernet/stream_buffer.h"

namespace {

using UserNetProxy::DecodingFailure;
using UserNetProxy::packet_buffer;
using UserNetProxy::packet_reader;

TEST(UserNetPacket, AShortReadThrowsAndLimitCuts) {
    const uint8_t bytes[] = {0x12, 0x34, 0x56, 0x78, 0x9A};
    packet_reader reader(bytes, 5);
    EXPECT_EQ(reader.read_u16(), 0x1234);
    EXPECT_THROW(reader.read_u32(), DecodingFailure);
    EXPECT_EQ(reader.remaining(), 3) << "a failed read consumes nothing";
    reader.limit(2);
    EXPECT_EQ(reader.read_u16(), 0x5678);
    EXPECT_THROW(reader.read_u8(), DecodingFailure);
    packet_reader negative(bytes, 5);
    negative.limit(-4);
    EXPECT_EQ(negative.remaining(), 0);
}

TEST(UserNetPacket, TheBufferGrowsByAQuarterAndSixteenHundred) {
    packet_buffer buffer;
    EXPECT_GE(buffer.capacity(), 1600u);
    buffer.put_zeros(1600);
    buffer.put_u16(0xABCD);
    EXPECT_EQ(buffer.capacity(), 1602u * 5 / 4 + 1600);
    EXPECT_EQ(buffer.data()[1600], 0xAB);
    buffer.set_u16(0, 0x0102);
    EXPECT_EQ(buffer.data()[1], 0x02);
}

TEST(UserNetPacket, HeadersGoInFrontOfThePacketBeyondTheHeadroomToo) {
    packet_buffer buffer(4);
    buffer.put_u16(0xCAFE);
    const uint8_t* payload = buffer.data();
    uint8_t* header = buffer.prepend(packet_buffer::kHeadroom);
    EXPECT_EQ(header + packet_buffer::kHeadroom, payload) << "in place";
    header[0] = 0x45;
    buffer.prepend(2)[0] = 0x11;
    EXPECT_EQ(buffer.size(), packet_buffer::kHeadroom + 4);
    const uint8_t expected[] = {0x11, 0x00, 0x45};
    EXPECT_TRUE(std::equal(expected, expected + 3, buffer.data()));
    EXPECT_EQ(buffer.data()[buffer.size() - 2], 0xCA);
    buffer.set_u16(0, 0x0102);
    EXPECT_EQ(buffer.data()[1], 0x02) << "offsets count from the new front";
}

// A packet built while the spare storage is lent out gets storage of its
// own; the storage goes back when the packets are done, and serves again.
TEST(UserNetPacket, SpareStorageServesOnePacketAtATime) {
    std::vector<uint8_t> spare;
    {
        packet_buffer outer(spare, 8);
        outer.put_u16(0x1111);
        {
            packet_buffer inner(spare, 8);
            inner.put_u16(0x2222);
            EXPECT_NE(inner.data(), outer.data());
        }
        EXPECT_EQ(outer.data()[0], 0x11) << "the inner packet wrote elsewhere";
        packet_buffer moved(std::move(outer));
        EXPECT_EQ(moved.size(), 2u);
    }
    ASSERT_GT(spare.capacity(), 0u);
    packet_buffer again(spare, 8);
    EXPECT_EQ(again.size(), 0u) << "nothing of the earlier packets is left";
    again.put_u16(0x3333);
    EXPECT_EQ(again.data()[0], 0x33);
    EXPECT_TRUE(spare.empty());
}

// Bytes appended and dropped from the front in turns keep their order
// through the moves back to the start and through growth.
TEST(UserNetPacket, StreamStorageKeepsTheHeldBytesInOrder) {
    UserNetProxy::stream_buffer buffer(8);
    uint32_t held = 0;
    uint8_t next = 0;
    uint8_t expectedFront = 0;
    const auto append = [&](uint32_t count) {
        uint8_t* at = buffer.tail(held, count);
        for (uint32_t i = 0; i < count; ++i) at[i] = next++;
        held += count;
    };
    const auto drop = [&](uint32_t count) {
        held -= count;
        buffer.drop_front(count, held);
        expectedFront = static_cast<uint8_t>(expectedFront + count);
    };
    for (int round = 0; round < 10; ++round) {
        append(8 - held);
        drop(5);
        ASSERT_EQ(buffer.data()[0], expectedFront) << "round " << round;
        ASSERT_EQ(buffer.data()[held - 1], static_cast<uint8_t>(next - 1)) << "round " << round;
    }
    buffer.grow(9, 100, 262143, held);
    EXPECT_EQ(buffer.size(), 32u);
    EXPECT_EQ(buffer.data()[0], expectedFront);
    append(29);
    EXPECT_EQ(buffer.data()[31], static_cast<uint8_t>(next - 1));
    buffer.grow(33, 100, 262143, held);
    EXPECT_EQ(buffer.size(), 100u) << "128 would pass the limit";
    EXPECT_EQ(buffer.data()[0], expectedFront);
}

TEST(UserNetPacket, TheChecksumFormsAgree) {
    // RFC 1071's example words, an odd trailing byte, and the short case.
    const uint8_t bytes[] = {0x00, 0x01, 0xF2, 0x03, 0xF4, 0xF5, 0xF6, 0xF7, 0x80};
    EXPECT_EQ(UserNetProxy::checksum(bytes, 8, 8), static_cast<uint16_t>(~0xDDF2));
    EXPECT_EQ(UserNetProxy::checksum(bytes, 9, 9), static_cast<uint16_t>(~(0xDDF2 + 0x8000 - 0xFFFF)));
    EXPECT_EQ(UserNetProxy::checksum(bytes, 9, 0), 0xFFFF);
    EXPECT_EQ(UserNetProxy::checksum(packet_reader(bytes, 9), 9), UserNetProxy::checksum(bytes, 9, 9));
    packet_buffer buffer;
    buffer.put_bytes(bytes, 9);
    EXPECT_EQ(UserNetProxy::checksum(buffer, 9), UserNetProxy::checksum(bytes, 9, 9));
    EXPECT_THROW(UserNetProxy::checksum(packet_reader(bytes, 4), 5), DecodingFailure);
}

// RFC 1071 word by word, as the reference for every length and alignment
// of the faster sum; all-ones bytes carry out of every word the sum uses.
TEST(UserNetPacket, TheChecksumAgreesWithAWordByWordSumAtEveryLength) {
    constexpr int kBytes = 300;
    uint8_t patterns[2][kBytes];
    for (int i = 0; i < kBytes; ++i) {
        patterns[0][i] = static_cast<uint8_t>(0xF7 - 13 * i);
        patterns[1][i] = 0xFF;
    }
    for (const uint8_t* bytes : patterns) {
        for (int start = 0; start < 4; ++start) {
            for (int length = 0; length + start <= kBytes; ++length) {
                uint32_t sum = 0;
                for (int i = 0; i < length; i += 2) {
                    const uint32_t low = i + 1 < length ? bytes[start + i + 1] : 0;
                    sum += uint32_t{bytes[start + i]} << 8 | low;
                }
                while (sum > 0xFFFF) sum = (sum & 0xFFFF) + (sum >> 16);
                const uint16_t expected = length == 0 ? 0xFFFF : static_cast<uint16_t>(~sum);
                ASSERT_EQ(UserNetProxy::checksum(bytes + start, kBytes, length), expected)
                    << int{bytes[0]} << " " << start << "+" << length;
            }
        }
    }
}

TEST(UserNetPacket, ThePseudoChecksumCoversAddressesProtocolAndLength) {
    // The datagram with its checksum in place sums to 0 over the same
    // pseudo-header.
    uint8_t segment[] = {0x30, 0x39, 0x00, 0x35, 0x00, 0x0B, 0x00, 0x00, 'a', 'b', 'c'};
    const uint32_t source = 0x0133140A;  // 10.20.51.1 as the bytes lie
    const uint32_t destination = 0x08080808;
    const uint16_t sum = UserNetProxy::IPv4::pseudo_checksum(source, destination, 17, segment, 11);
    segment[6] = static_cast<uint8_t>(sum >> 8);
    segment[7] = static_cast<uint8_t>(sum);
    EXPECT_EQ(UserNetProxy::IPv4::pseudo_checksum(source, destination, 17, segment, 11), 0);
    EXPECT_NE(UserNetProxy::IPv4::pseudo_checksum(source, destination, 6, segment, 11), 0);
}

}  // namespace
