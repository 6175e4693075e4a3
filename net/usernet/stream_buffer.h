// The storage of one of a TCP connection's two byte buffers. Bytes leave
// only from the front, which moves forward instead of moving the rest; the
// held bytes are moved back to the start only when bytes appended behind
// them would pass the end of the storage, which is twice the buffer's size.
// The connection keeps the count of bytes held and passes it in.
#pragma once

#include <cstdint>
#include <vector>

namespace UserNetProxy {

class stream_buffer {
public:
    explicit stream_buffer(uint32_t size) : storage_(2 * std::size_t{size}), size_(size) {}

    // The buffer's size: the most bytes it holds.
    uint32_t size() const { return size_; }
    // The first byte held.
    const uint8_t* data() const { return storage_.data() + front_; }
    // Where `count` more bytes go behind the `held` ones; held + count must
    // not exceed the size.
    uint8_t* tail(uint32_t held, uint32_t count);
    // `count` bytes leave from the front, `held` remain.
    void drop_front(uint32_t count, uint32_t held);
    // The growth rule: the size is multiplied by 4 until it is at least
    // `needed`; a size that would pass the smaller of `limit` and `largest`
    // becomes `limit` instead. The `held` bytes stay.
    void grow(uint32_t needed, uint32_t limit, uint32_t largest, uint32_t held);

private:
    std::vector<uint8_t> storage_;
    uint32_t size_;
    uint32_t front_ = 0;
};

}  // namespace UserNetProxy
