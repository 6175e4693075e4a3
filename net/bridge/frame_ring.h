// A ring of frames between one producer thread and one consumer thread,
// without a lock and without an allocation per frame: 16 chunks of 131,200
// bytes, allocated on first use and recycled in place, holding 16-byte
// aligned records that never cross the end of a chunk.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

class FrameRing {
public:
    static constexpr uint32_t kChunkCount = 16;
    static constexpr uint32_t kChunkBytes = 131200;
    static constexpr uint32_t kRingBytes = kChunkCount * kChunkBytes;
    static constexpr uint32_t kHeaderBytes = 16;
    // The longest frame: a whole chunk less one header.
    static constexpr uint32_t kMaxFrameBytes = kChunkBytes - kHeaderBytes;
    static constexpr uint32_t kMarker = 0x1234abcd;

    // The record header, little-endian words.
    struct Header {
        uint32_t marker;
        // The record's offset within its chunk + 16.
        uint32_t dataOffset;
        // The frame length; in a padding record the room after its header.
        uint32_t length;
        uint8_t padding;
        uint8_t unused[3];
    };
    static_assert(sizeof(Header) == kHeaderBytes);

    // What the consumer hands each frame to; the bytes live during the call.
    using Sink = void (*)(void* context, uint8_t* data, uint32_t length);

    FrameRing() = default;
    FrameRing(const FrameRing&) = delete;
    FrameRing& operator=(const FrameRing&) = delete;
    ~FrameRing();

    // The space a frame of `length` bytes takes: its length rounded up to 16,
    // plus the header.
    static constexpr uint32_t recordSize(uint32_t length) { return ((length + 15) & ~15u) + kHeaderBytes; }

    // Producer. Stores the frame; false when it is longer than
    // kMaxFrameBytes, the ring is full or a chunk cannot be allocated. A
    // frame of length 0 is accepted and stores nothing.
    bool put(const uint8_t* data, uint32_t length);
    // Producer, after a put: true when the consumer must be told, that is
    // when no hand-over is pending since its last drain began, so that a
    // burst of frames costs one hand-over.
    bool claimHandOver() { return !handOverPending_.exchange(true); }

    // Consumer. Hands every stored frame to `sink`, oldest first, until the
    // ring is empty; padding records are skipped.
    void drain(Sink sink, void* context);

    // Neither side running: empties the ring, frees every chunk and forgets
    // a pending hand-over.
    void clear();

    uint32_t writePosition() const { return writePosition_.load(); }
    uint32_t readPosition() const { return readPosition_.load(); }
    // Producer side, or neither running.
    uint32_t chunkCount() const { return chunkCount_; }
    const uint8_t* chunk(uint32_t index) const { return chunks_[index]; }

private:
    // Makes chunk `index` present before a record starts it; false when a
    // new one cannot be allocated.
    bool provideChunk(uint32_t index, uint32_t readChunk);
    uint8_t* at(uint32_t position) const { return chunks_[position / kChunkBytes] + position % kChunkBytes; }
    void writeHeader(uint32_t position, uint32_t length, bool padding);

    std::array<uint8_t*, kChunkCount> chunks_{};
    uint32_t chunkCount_ = 0;
    std::atomic<uint32_t> writePosition_{0};
    std::atomic<uint32_t> readPosition_{0};
    std::atomic<bool> handOverPending_{false};
};
