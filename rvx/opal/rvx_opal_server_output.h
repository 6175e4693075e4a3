// The output a debug-server connection could not write at once: a chain of
// blocks mapped from the system for themselves, so that each drained block
// goes back to the system at once rather than stay in the heap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

namespace rvx {

class OpalOutputQueue {
public:
    // The size of a block; a message longer than one takes several.
    static constexpr size_t kBlockBytes = size_t{64} << 10;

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
    size_t allocated() const { return blocks_.size() * kBlockBytes; }

private:
    struct Block {
        uint8_t* bytes;
        size_t begin;  // the first byte not written yet
        size_t end;    // the first byte not filled yet
    };
    std::deque<Block> blocks_;
    size_t size_ = 0;
};

}  // namespace rvx
