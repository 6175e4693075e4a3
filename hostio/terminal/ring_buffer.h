// A byte ring of N bytes that holds at most N - 1 of them, for one producer
// thread and one consumer thread: the producer alone moves the write index,
// the consumer alone the read index, each publishing with release order and
// reading the other's index with acquire order.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

class RingBuffer {
public:
    explicit RingBuffer(uint32_t size);
    RingBuffer(const RingBuffer&) = delete;
    RingBuffer& operator=(const RingBuffer&) = delete;

    // Producer side.
    // False, storing nothing, when the ring is full.
    bool put(uint8_t byte);
    // Stores as many of `count` bytes as fit; answers how many.
    uint32_t write(const uint8_t* data, uint32_t count);

    // Consumer side.
    // False, taking nothing, when the ring is empty.
    bool get(uint8_t& byte);
    // Copies and consumes up to `count` bytes; answers how many.
    uint32_t read(uint8_t* out, uint32_t count);
    // Copies up to `count` bytes without consuming them.
    uint32_t peek(uint8_t* out, uint32_t count) const;
    // Consumes up to `count` bytes; answers how many.
    uint32_t skip(uint32_t count);
    // Consumes everything queued.
    void clear();

    // Either side.
    uint32_t used() const;
    uint32_t free() const;
    bool empty() const { return used() == 0; }
    bool full() const { return free() == 0; }
    uint32_t size() const { return size_; }

private:
    uint32_t distance(uint32_t from, uint32_t to) const { return (to + size_ - from) % size_; }
    // Copies `count` bytes starting at ring index `from`, wrapping.
    void copyOut(uint32_t from, uint8_t* out, uint32_t count) const;

    const uint32_t size_;
    std::unique_ptr<uint8_t[]> data_;
    std::atomic<uint32_t> read_{0};
    std::atomic<uint32_t> write_{0};
};
