// The byte ring at N = 8 and the transmit ring's drops while a range is
// being sent.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "hostio/terminal/ring_buffer.h"
#include "hostio/terminal/transmit_ring.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes sequence(uint8_t first, uint32_t count) {
    Bytes bytes(count);
    for (uint32_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(first + i);
    return bytes;
}

// One step on a ring of 8: write `write` bytes (numbered on from the last
// one), then read `read`; what was accepted and taken, and the state after.
struct RingStep {
    uint32_t write;
    uint32_t read;
    uint32_t written;
    Bytes taken;
    uint32_t used;
};

TEST(RingBuffer, WritesAndReadsWrapAtTheSizeAndHoldOneByteLess) {
    const RingStep steps[] = {
        {5, 3, 5, {0, 1, 2}, 2},                  // indices 5 and 3
        {9, 0, 5, {}, 7},                         // partial write: full at 7 (write 2, read 3)
        {1, 4, 0, {3, 4, 5, 6}, 3},               // a full ring refuses
        {4, 9, 4, {7, 8, 9, 10, 11, 12, 13}, 0},  // the read crosses the end of the array
    };
    RingBuffer ring(8);
    uint8_t next = 0;
    for (const RingStep& step : steps) {
        const Bytes in = sequence(next, step.write);
        const uint32_t written = ring.write(in.data(), step.write);
        next = static_cast<uint8_t>(next + written);
        Bytes out(step.read);
        out.resize(ring.read(out.data(), step.read));
        EXPECT_EQ(written, step.written);
        EXPECT_EQ(out, step.taken);
        EXPECT_EQ(ring.used(), step.used);
        EXPECT_EQ(ring.free(), 7 - step.used);
        EXPECT_EQ(ring.empty(), step.used == 0);
        EXPECT_EQ(ring.full(), step.used == 7);
    }
}

TEST(RingBuffer, PutGetPeekSkipAndClear) {
    RingBuffer ring(8);
    uint8_t byte = 0;
    EXPECT_FALSE(ring.get(byte));
    for (uint8_t i = 0; i < 7; ++i) EXPECT_TRUE(ring.put(i));
    EXPECT_FALSE(ring.put(7));

    Bytes peeked(3);
    EXPECT_EQ(ring.peek(peeked.data(), 3), 3u);
    EXPECT_EQ(peeked, (Bytes{0, 1, 2}));
    EXPECT_EQ(ring.used(), 7u);
    EXPECT_EQ(ring.skip(5), 5u);
    ASSERT_TRUE(ring.get(byte));
    EXPECT_EQ(byte, 5);
    // Wraps: index 7, then 0 and 1.
    for (uint8_t i = 7; i < 10; ++i) EXPECT_TRUE(ring.put(i));
    EXPECT_EQ(ring.skip(10), 4u);
    EXPECT_TRUE(ring.empty());

    ring.put(1);
    ring.put(2);
    ring.clear();
    EXPECT_TRUE(ring.empty());
    EXPECT_EQ(ring.free(), 7u);
}

// The listener peeked 4 bytes; while they were sent the producer dropped
// some of them. Only what was sent and not dropped is consumed: the next
// peek starts right behind the last byte that left or was dropped.
TEST(TransmitRing, DropsDuringASendCountAgainstThePeekedRange) {
    struct Case {
        uint32_t drops;
        uint32_t sent;
        uint8_t nextPeeked;
    };
    for (const Case& c : {Case{0, 3, 3}, Case{2, 3, 3}, Case{3, 2, 3}, Case{1, 4, 4}}) {
        TransmitRing ring(8);
        for (uint8_t i = 0; i < 7; ++i) EXPECT_FALSE(ring.pushDroppingOldest(i));
        uint8_t buffer[4];
        const TransmitRing::Peeked peeked = ring.peek(buffer, 4);
        EXPECT_EQ(peeked.count, 4u);
        for (uint32_t d = 0; d < c.drops; ++d)
            EXPECT_TRUE(ring.pushDroppingOldest(static_cast<uint8_t>(7 + d)));
        ring.consumeSent(c.sent, peeked);
        uint8_t next = 0xFF;
        ring.peek(&next, 1);
        EXPECT_EQ(next, c.nextPeeked) << "drops " << c.drops << " sent " << c.sent;
        EXPECT_EQ(ring.used(), 7u - (c.nextPeeked - c.drops));
    }
}

}  // namespace
