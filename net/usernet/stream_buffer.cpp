/*
 * Finds room for appended bytes, releases bytes from the front and enlarges the storage, relying
 * on the caller's count of held bytes.
 */
#include "net/usernet/stream_buffer.h"

#include <algorithm>
#include <cstring>

namespace UserNetProxy {

uint8_t* stream_buffer::tail(uint32_t held, uint32_t count) {
    // With size 8 the storage is 16 bytes: front 10, held 4 and count 4 reach 18, so the four
    // bytes move back to the start.
    if (std::size_t{front_} + held + count > storage_.size()) {
        if (held != 0) std::memmove(storage_.data(), storage_.data() + front_, held);
        front_ = 0;
    }
    return storage_.data() + front_ + held;
}

void stream_buffer::drop_front(uint32_t count, uint32_t held) {
    front_ = held == 0 ? 0 : front_ + count;
}

void stream_buffer::grow(uint32_t needed, uint32_t limit, uint32_t largest, uint32_t held) {
    uint32_t size = size_;
    const uint32_t bound = std::min(limit, largest);
    while (size < needed) {
        // Dividing the bound instead of multiplying the size keeps the comparison from
        // overflowing.
        if (size > bound / 4) {
            size = limit;
            break;
        }
        size *= 4;
    }
    if (size <= size_) return;
    std::vector<uint8_t> storage(2 * std::size_t{size});
    std::copy_n(data(), held, storage.data());
    storage_.swap(storage);
    size_ = size;
    front_ = 0;
}

}  // namespace UserNetProxy
