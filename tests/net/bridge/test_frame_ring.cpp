// The frame ring: record placement at chunk ends, padding, the writer never
// reaching the reader, chunk provision and recycling, and one producer and
// one consumer on two threads.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "net/bridge/frame_ring.h"

namespace {

// A chunk is 131200 bytes, a sixteenth of the ring's 2099200, and the positions expected below are
// worked out from it.
constexpr uint32_t kChunk = FrameRing::kChunkBytes;

// Makes a frame that identifies itself: byte i is number * 31 + i modulo 256, and the first four
// bytes then take the number itself. A frame shorter than 4 bytes has no room for the number and
// keeps the pattern alone.
std::vector<uint8_t> numbered(uint32_t number, uint32_t length) {
    std::vector<uint8_t> frame(length);
    for (uint32_t i = 0; i < length; ++i) frame[i] = static_cast<uint8_t>(number * 31 + i);
    if (length >= 4) std::memcpy(frame.data(), &number, 4);
    return frame;
}

// A ring with the frames it was given and the lengths it handed back.
struct RingProbe {
    // A refused frame is left out of the expected list, and so is an accepted one of length 0,
    // because the ring stores no record for it. The number advances even after a refusal, so a
    // later frame differs from the refused one.
    bool put(uint32_t length) {
        const std::vector<uint8_t> frame = numbered(next, length);
        const bool stored = ring.put(frame.data(), length);
        if (stored && length != 0) expected.push_back(frame);
        ++next;
        return stored;
    }
    // Drains and checks that every stored frame came back, in order.
    void drainAll() {
        // The drain callback is a plain function that cannot capture, so the list travels through
        // the context pointer. The data is copied there, which keeps the comparison independent of
        // the ring's memory.
        std::vector<std::vector<uint8_t>> received;
        ring.drain(
            [](void* context, uint8_t* data, uint32_t length) {
                static_cast<std::vector<std::vector<uint8_t>>*>(context)->emplace_back(data, data + length);
            },
            &received);
        EXPECT_EQ(received, expected);
        expected.clear();
        // Equal positions are how the ring shows that it is empty. This is why the writer may not
        // catch up with the reader from behind.
        EXPECT_EQ(ring.readPosition(), ring.writePosition());
    }

    FrameRing ring;
    std::vector<std::vector<uint8_t>> expected;
    uint32_t next = 0;
};

// A record is a 16-byte header plus the data rounded up to a multiple of 16. Lengths 1 and 16 both
// give 16 + 16 = 32, while 65568 is already 4098 * 16 and gives 65584. The longest frame makes a
// record of exactly one chunk.
TEST(FrameRing, RecordSizesRoundUpAndAddTheHeader) {
    EXPECT_EQ(FrameRing::recordSize(1), 32u);
    EXPECT_EQ(FrameRing::recordSize(16), 32u);
    EXPECT_EQ(FrameRing::recordSize(65568), 65584u);
    EXPECT_EQ(FrameRing::recordSize(FrameRing::kMaxFrameBytes), kChunk);
    EXPECT_EQ(FrameRing::kRingBytes, 2099200u);
}

// Each case: the frame lengths stored in order, whether each is accepted, and
// the positions and chunk count after the last one.
struct PlacementCase {
    const char* name;
    std::vector<uint32_t> lengths;
    std::vector<bool> accepted;
    uint32_t write;
    uint32_t chunks;
};

// Records do not cross a chunk end. Two records of 65584 make 131168 and fit in one chunk, but
// 100016 + 40016 = 140032 exceeds 131200, so the second one starts at the next chunk and ends at
// kChunk + 40016. A refused frame moves nothing: the 60-byte frame after it still starts at 0 and
// ends at 64 + 16 = 80.
TEST(FrameRing, PlacesRecordsAsTheRulesSay) {
    const PlacementCase cases[] = {
        {"a record fits exactly to the end of a chunk",
         {FrameRing::kMaxFrameBytes, 16},
         {true, true},
         kChunk + 32,
         2},
        {"two records of the TAP's longest frame share a chunk", {65568, 65568}, {true, true}, 2 * 65584, 1},
        {"a record that does not fit pads and starts the next chunk",
         {100000, 40000},
         {true, true},
         kChunk + 40016,
         2},
        {"length 0 stores nothing", {0, 0}, {true, true}, 0, 0},
        {"a frame longer than a chunk takes is refused",
         {FrameRing::kMaxFrameBytes + 1, 60},
         {false, true},
         80,
         1},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new ring for each case, since the expected positions count from 0.
        RingProbe probe;
        for (std::size_t i = 0; i < c.lengths.size(); ++i)
            EXPECT_EQ(probe.put(c.lengths[i]), c.accepted[i]) << i;
        EXPECT_EQ(probe.ring.writePosition(), c.write);
        EXPECT_EQ(probe.ring.chunkCount(), c.chunks);
        probe.drainAll();
    }
}

TEST(FrameRing, APaddingRecordFillsTheRestOfItsChunk) {
    RingProbe probe;
    ASSERT_TRUE(probe.put(100000));
    ASSERT_TRUE(probe.put(40000));
    FrameRing::Header header;
    // The first record ends at 100016, so the padding header lies there. Its length covers what
    // follows the header up to the chunk end: 131200 - 100032 = 31168.
    std::memcpy(&header, probe.ring.chunk(0) + 100016, sizeof header);
    EXPECT_EQ(header.marker, FrameRing::kMarker);
    EXPECT_EQ(header.dataOffset, 100032u);
    EXPECT_EQ(header.length, 131184u - 100016u);
    EXPECT_EQ(header.padding, 1);
    probe.drainAll();
    std::memcpy(&header, probe.ring.chunk(0) + 100016, sizeof header);
    EXPECT_EQ(header.marker, 0u) << "the reader clears every header it passes";
}

// The reader waits at offset 4096 of chunk 0 while the writer fills all 16
// chunks and comes round to it.
TEST(FrameRing, TheWriterNeverReachesTheReader) {
    constexpr uint32_t kReaderOffset = 4096;
    RingProbe probe;
    // Storing and draining a record of 4080 + 16 = 4096 bytes moves both positions to the reader
    // offset and leaves the ring empty.
    ASSERT_TRUE(probe.put(kReaderOffset - 16));
    probe.drainAll();
    ASSERT_TRUE(probe.put(kChunk - kReaderOffset - 16));  // exactly to the end of chunk 0
    for (int i = 0; i < 14; ++i) ASSERT_TRUE(probe.put(FrameRing::kMaxFrameBytes));
    // 131000 rounds up to 131008, and with the header the record takes 131024 of the 131200 bytes.
    ASSERT_TRUE(probe.put(131000));  // leaves 176 bytes in chunk 15
    EXPECT_EQ(probe.ring.chunkCount(), 16u);

    // The record takes 4096 bytes, too many for the 176 left, so it would wrap to chunk 0 and end
    // at 4096, exactly on the reader.
    EXPECT_FALSE(probe.put(kReaderOffset - 16)) << "a record of the reader's offset would meet it";
    // 4064 + 16 = 4080 bytes end 16 short of the reader, so the wrap is allowed.
    EXPECT_TRUE(probe.put(kReaderOffset - 32)) << "a record below the reader's offset crosses";
    EXPECT_EQ(probe.ring.writePosition(), kReaderOffset - 16);
    // Even one byte needs a 32-byte record, which would run from 4080 to 4112, past the reader at
    // 4096.
    EXPECT_FALSE(probe.put(1)) << "behind the reader in its chunk, 16 bytes short";
    probe.drainAll();
    EXPECT_EQ(probe.ring.chunkCount(), 16u);
}

TEST(FrameRing, AWriterAtTheEndOfAChunkWaitsForAReaderAtTheStartOfTheNext) {
    RingProbe probe;
    // Fills chunks 0 to 14 while the reader stays at 0, so the end of chunk 15 wraps onto the
    // reader.
    for (int i = 0; i < 15; ++i) ASSERT_TRUE(probe.put(FrameRing::kMaxFrameBytes));
    EXPECT_FALSE(probe.put(FrameRing::kMaxFrameBytes)) << "ending exactly at the reader would look empty";
    ASSERT_TRUE(probe.put(100000));
    // 31168 + 16 = 31184 bytes would run from 100016 to exactly 131200, the ring's end, which is
    // position 0 again.
    EXPECT_FALSE(probe.put(31168)) << "the same after a first record in the chunk";
    EXPECT_EQ(probe.ring.chunkCount(), 16u);
    probe.drainAll();
}

TEST(FrameRing, SpareChunksAreRecycledNotReallocated) {
    RingProbe probe;
    ASSERT_TRUE(probe.put(FrameRing::kMaxFrameBytes));
    const uint8_t* first = probe.ring.chunk(0);
    probe.drainAll();
    // Each full-chunk record moves the writer to the next slot, and the drained chunk must follow
    // it there. Forty records in all pass the 16 slots more than twice, so the wrap from slot 15
    // to slot 0 is covered as well.
    for (uint32_t i = 1; i < 40; ++i) {
        ASSERT_TRUE(probe.put(FrameRing::kMaxFrameBytes));
        EXPECT_EQ(probe.ring.chunk(i % 16), first) << i;
        probe.drainAll();
    }
    EXPECT_EQ(probe.ring.chunkCount(), 1u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 16, 0u);
}

TEST(FrameRing, ClearFreesEveryChunkAndTheRingStartsAgain) {
    RingProbe probe;
    // Each record takes 70016 bytes, and two would need 140032, so every frame gets its own chunk.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(probe.put(70000));
    EXPECT_EQ(probe.ring.chunkCount(), 3u);
    probe.ring.clear();
    // The cleared frames will not come back, so the probe must forget them too or the last drain
    // would fail.
    probe.expected.clear();
    EXPECT_EQ(probe.ring.writePosition(), 0u);
    EXPECT_EQ(probe.ring.readPosition(), 0u);
    EXPECT_EQ(probe.ring.chunkCount(), 0u);
    for (uint32_t i = 0; i < FrameRing::kChunkCount; ++i) EXPECT_EQ(probe.ring.chunk(i), nullptr);
    ASSERT_TRUE(probe.put(60));
    EXPECT_EQ(probe.ring.chunkCount(), 1u);
    probe.drainAll();
}

// The first claim after a put succeeds and later ones fail until a drain, so a burst needs a
// single wake-up of the consumer. The drain must re-arm the claim, or frames stored afterwards
// would never be announced.
TEST(FrameRing, OneHandOverCoversABurstUntilTheNextDrainBegins) {
    RingProbe probe;
    ASSERT_TRUE(probe.put(60));
    EXPECT_TRUE(probe.ring.claimHandOver());
    ASSERT_TRUE(probe.put(61));
    EXPECT_FALSE(probe.ring.claimHandOver());
    probe.drainAll();
    ASSERT_TRUE(probe.put(62));
    EXPECT_TRUE(probe.ring.claimHandOver());
    probe.ring.clear();
    EXPECT_TRUE(probe.ring.claimHandOver()) << "clear forgets a pending hand-over";
}

// Numbered frames of changing lengths from a producer thread arrive in order
// at a consumer thread, every accepted one exactly once.
TEST(FrameRing, OneProducerAndOneConsumerOnTwoThreads) {
    FrameRing ring;
    std::atomic<bool> done{false};
    std::vector<uint32_t> accepted;
    std::thread producer([&] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        for (uint32_t n = 0; std::chrono::steady_clock::now() < end; ++n) {
            // Lengths run from 4 to 9003, so the number always fits: frame 1 has 4 + 7919 = 7923
            // bytes and frame 2 has 4 + 15838 % 9000 = 6842.
            const std::vector<uint8_t> frame = numbered(n, 4 + (n * 7919) % 9000);
            // A frame refused by a full ring is skipped, not retried, so gaps in the numbers are
            // normal. The main thread reads this list only after the join.
            if (ring.put(frame.data(), static_cast<uint32_t>(frame.size()))) accepted.push_back(n);
        }
        done.store(true);
    });
    struct Received {
        std::vector<uint32_t> numbers;
        bool intact = true;
    } received;
    auto sink = [](void* context, uint8_t* data, uint32_t length) {
        auto& r = *static_cast<Received*>(context);
        // The number read from the frame is enough to rebuild its length and contents, so the
        // consumer checks frames without sharing data with the producer.
        uint32_t number;
        std::memcpy(&number, data, 4);
        r.intact = r.intact && length == 4 + (number * 7919) % 9000 &&
                   std::memcmp(data + 4, numbered(number, length).data() + 4, length - 4) == 0;
        r.numbers.push_back(number);
    };
    while (!done.load()) ring.drain(sink, &received);
    producer.join();
    // The loop may see the flag after a drain that missed the last frames. With the producer
    // joined, this drain collects whatever is left.
    ring.drain(sink, &received);
    EXPECT_TRUE(received.intact);
    EXPECT_EQ(received.numbers, accepted);
    EXPECT_GT(accepted.size(), 100u);
}

}  // namespace
