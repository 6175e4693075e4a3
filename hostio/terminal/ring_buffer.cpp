/*
 * Moves bytes in and out of a fixed array through two wrapping indexes. Equal indexes mean empty,
 * which is why one slot stays unused: a full ring would otherwise look the same. Single-byte calls
 * go through write and read, and read is a peek followed by a skip.
 */
#include "hostio/terminal/ring_buffer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

RingBuffer::RingBuffer(uint32_t size) : size_(size), data_(new uint8_t[size]) {
    if (size < 2) throw std::invalid_argument("RingBuffer: size below 2");
}

bool RingBuffer::put(uint8_t byte) {
    return write(&byte, 1) == 1;
}

uint32_t RingBuffer::write(const uint8_t* data, uint32_t count) {
    const uint32_t writeIndex = write_.load(std::memory_order_relaxed);
    const uint32_t readIndex = read_.load(std::memory_order_acquire);
    // The distance to the slot before the read index is the free room. With size 8, write index 6
    // and read index 2 it is 3: two bytes go to the end, one to the start, and the index becomes
    // 1.
    count = std::min(count, distance(writeIndex, readIndex + size_ - 1));
    if (count == 0) return 0;  // the caller's pointer may be null then
    const uint32_t first = std::min(count, size_ - writeIndex);
    std::memcpy(&data_[writeIndex], data, first);
    std::memcpy(&data_[0], data + first, count - first);
    // Stored after the copies, so the consumer cannot see the new index before the bytes.
    write_.store((writeIndex + count) % size_, std::memory_order_release);
    return count;
}

bool RingBuffer::get(uint8_t& byte) {
    return read(&byte, 1) == 1;
}

uint32_t RingBuffer::read(uint8_t* out, uint32_t count) {
    count = peek(out, count);
    // Only the producer can change used() in between, and it only adds, so skip consumes exactly
    // what peek copied.
    return skip(count);
}

uint32_t RingBuffer::peek(uint8_t* out, uint32_t count) const {
    count = std::min(count, used());
    copyOut(read_.load(std::memory_order_relaxed), out, count);
    return count;
}

uint32_t RingBuffer::skip(uint32_t count) {
    count = std::min(count, used());
    const uint32_t readIndex = read_.load(std::memory_order_relaxed);
    read_.store((readIndex + count) % size_, std::memory_order_release);
    return count;
}

void RingBuffer::clear() {
    // Bytes the producer adds after this load stay queued.
    read_.store(write_.load(std::memory_order_acquire), std::memory_order_release);
}

uint32_t RingBuffer::used() const {
    const uint32_t readIndex = read_.load(std::memory_order_acquire);
    return distance(readIndex, write_.load(std::memory_order_acquire));
}

uint32_t RingBuffer::free() const {
    return size_ - 1 - used();
}

void RingBuffer::copyOut(uint32_t from, uint8_t* out, uint32_t count) const {
    if (count == 0) return;  // the caller's pointer may be null then
    const uint32_t first = std::min(count, size_ - from);
    std::memcpy(out, &data_[from], first);
    std::memcpy(out + first, &data_[0], count - first);
}
