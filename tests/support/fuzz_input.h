// What the fuzz targets share: a reader that takes a fuzz input apart into
// the fields a target needs (never failing: an exhausted input reads as
// zeros and empty pieces), and the check that ends the run on a broken
// invariant.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace zrk_fuzz {

// Ends the run (libFuzzer keeps the input) when `condition` is false.
inline void require(bool condition) {
    if (!condition) std::abort();
}

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool empty() const { return at_ == size_; }
    size_t remaining() const { return size_ - at_; }

    uint8_t byte() { return empty() ? 0 : data_[at_++]; }
    // Little-endian, as many bytes as are left.
    uint16_t u16() { return static_cast<uint16_t>(little(2)); }
    uint32_t u32() { return static_cast<uint32_t>(little(4)); }

    // The next `count` bytes, fewer when the input ends first.
    std::vector<uint8_t> bytes(size_t count) {
        const size_t taken = std::min(count, remaining());
        std::vector<uint8_t> piece(data_ + at_, data_ + at_ + taken);
        at_ += taken;
        return piece;
    }
    // A piece whose length comes first, as a 16-bit word.
    std::vector<uint8_t> piece() { return bytes(u16()); }
    std::vector<uint8_t> rest() { return bytes(remaining()); }

private:
    uint64_t little(unsigned count) {
        uint64_t value = 0;
        for (unsigned i = 0; i < count; ++i) value |= uint64_t{byte()} << (8 * i);
        return value;
    }

    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

}  // namespace zrk_fuzz
