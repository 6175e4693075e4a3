#include "net/bridge/frame_ring.h"

#include <cstring>
#include <new>

namespace {

constexpr std::align_val_t kChunkAlignment{16};

uint8_t* allocateChunk() {
    return static_cast<uint8_t*>(::operator new(FrameRing::kChunkBytes, kChunkAlignment, std::nothrow));
}

void freeChunk(uint8_t* chunk) {
    ::operator delete(chunk, kChunkAlignment);
}

}  // namespace

FrameRing::~FrameRing() {
    clear();
}

bool FrameRing::put(const uint8_t* data, uint32_t length) {
    if (length > kMaxFrameBytes) return false;
    if (length == 0) return true;
    const uint32_t size = recordSize(length);
    uint32_t write = writePosition_.load(std::memory_order_relaxed);
    // Loaded before the room check: the consumer cleared every header below
    // this position before it published it.
    const uint32_t read = readPosition_.load(std::memory_order_acquire);
    const uint32_t writeChunk = write / kChunkBytes;
    const uint32_t writeOffset = write % kChunkBytes;
    const uint32_t readChunk = read / kChunkBytes;
    const uint32_t readOffset = read % kChunkBytes;

    if (writeChunk == readChunk && writeOffset < readOffset) {
        // Behind the reader in its chunk: never reach it.
        if (writeOffset + size >= readOffset) return false;
    } else {
        const uint32_t next = (writeChunk + 1) % kChunkCount;
        const uint32_t end = writeOffset + size;
        if (end == kChunkBytes) {
            if (readChunk == next && readOffset == 0) return false;
        } else if (end > kChunkBytes) {
            if (readChunk == next && size >= readOffset) return false;
            writeHeader(write, kMaxFrameBytes - writeOffset, true);
            write = next * kChunkBytes;
        }
    }
    if (write % kChunkBytes == 0 && !provideChunk(write / kChunkBytes, readChunk)) return false;

    std::memcpy(at(write) + kHeaderBytes, data, length);
    writeHeader(write, length, false);
    // Sequentially consistent with the consumer's hand-over reset and load.
    writePosition_.store((write + size) % kRingBytes);
    return true;
}

bool FrameRing::provideChunk(uint32_t index, uint32_t readChunk) {
    if (chunkCount_ == kChunkCount) return true;
    // Allocated chunks run without a gap up to the one before `index`;
    // those before the reader's chunk are spare.
    if (chunkCount_ == (index + kChunkCount - readChunk) % kChunkCount) {
        uint8_t* chunk = allocateChunk();
        if (chunk == nullptr) return false;
        chunks_[index] = chunk;
        ++chunkCount_;
        return true;
    }
    const uint32_t oldest = (index + kChunkCount - chunkCount_) % kChunkCount;
    chunks_[index] = chunks_[oldest];
    chunks_[oldest] = nullptr;
    return true;
}

void FrameRing::writeHeader(uint32_t position, uint32_t length, bool padding) {
    Header header{};
    header.marker = kMarker;
    header.dataOffset = position % kChunkBytes + kHeaderBytes;
    header.length = length;
    header.padding = padding ? 1 : 0;
    std::memcpy(at(position), &header, sizeof header);
}

void FrameRing::drain(Sink sink, void* context) {
    // Reset before the write position is read: a frame published after that
    // read claims a new hand-over.
    handOverPending_.store(false);
    uint32_t read = readPosition_.load(std::memory_order_relaxed);
    for (;;) {
        const uint32_t write = writePosition_.load();
        if (read == write) return;
        uint8_t* record = at(read);
        Header header;
        std::memcpy(&header, record, sizeof header);
        if (header.padding == 0) sink(context, record + kHeaderBytes, header.length);
        std::memset(record, 0, kHeaderBytes);
        read = (read + recordSize(header.length)) % kRingBytes;
        readPosition_.store(read, std::memory_order_release);
    }
}

void FrameRing::clear() {
    for (uint8_t*& chunk : chunks_) {
        freeChunk(chunk);
        chunk = nullptr;
    }
    chunkCount_ = 0;
    writePosition_.store(0);
    readPosition_.store(0);
    handOverPending_.store(false);
}
