// The output a debug-server connection could not write at once: a chain of
// blocks mapped for themselves (opal_block_allocator.h), so that each
// drained block is let go at once rather than stay in the heap, kept as a
// spare for the next backlog until it goes back to the system. Blocks grow
// with the queue, from 64 KiB to 1 MiB, so that a large backlog takes few.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

namespace rvx {

class OpalOutputQueue {
public:
    // The size of the first block; a queue's next block is as large as all
    // the blocks it has, within these two sizes.
    static constexpr size_t kBlockBytes = size_t{64} << 10;
    static constexpr size_t kLargestBlockBytes = size_t{1} << 20;

    OpalOutputQueue() = default;
    ~OpalOutputQueue();
    OpalOutputQueue(const OpalOutputQueue&) = delete;
    OpalOutputQueue& operator=(const OpalOutputQueue&) = delete;

    // Appends the bytes; false, with nothing appended, when the system gives
    // no memory.
    bool append(const uint8_t* bytes, size_t size);
    // The bytes waiting at the front, in one piece (the first block's).
    const uint8_t* front() const;
    size_t frontSize() const;
    // Drops the first count bytes (at most frontSize()), giving a drained
    // block back.
    void consume(size_t count);
    // Gives every block back.
    void clear();

    bool empty() const { return blocks_.empty(); }
    // Bytes waiting.
    size_t size() const { return size_; }
    // Bytes the blocks take from the system.
    size_t allocated() const { return allocated_; }
    size_t blockCount() const { return blocks_.size(); }

private:
    struct Block {
        uint8_t* bytes;
        size_t size;   // what the block takes
        size_t begin;  // the first byte not written yet
        size_t end;    // the first byte not filled yet
    };
    std::deque<Block> blocks_;
    size_t size_ = 0;
    size_t allocated_ = 0;
};

}  // namespace rvx
