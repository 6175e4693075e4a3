// The byte FIFO between a channel's source and destination sides: a fixed
// ring of depth x data width / 8 bytes. Push and pop move all their bytes or
// none. They run for every unit a channel moves, a few bytes each: inline,
// byte by byte, with the debug text and the refusals out of line.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>

namespace ns_uvo_dmac {

class ByteFifo {
public:
    // The largest FIFO a valid configuration asks for: depth 64 of 128 bits.
    static constexpr std::uint32_t kMaxCapacity = 64 * 128 / 8;

    // Capacity depth x width / 8, held to kMaxCapacity (only a configuration
    // that initialisation rejects asks for more). Debug text goes to `out`.
    ByteFifo(std::string name, std::uint32_t depth, std::uint32_t widthBits, std::ostream& out);

    std::uint32_t capacity() const { return capacity_; }
    std::uint32_t fillLevel() const { return fill_; }
    std::uint32_t freeSpace() const { return capacity_ - fill_; }

    // Appends `length` bytes at the back; false, storing nothing, when they do not fit.
    bool push(const std::uint8_t* bytes, std::uint32_t length) {
        if (__builtin_expect(debug_ || length > freeSpace(), 0) &&
            !admit(length, freeSpace(), " push ERROR: Fifo full !\n"))
            return false;
        std::uint32_t at = head_ + fill_;
        if (at >= capacity_) at -= capacity_;
        for (std::uint32_t i = 0; i < length; ++i) {
            ring_[at] = bytes[i];
            if (++at == capacity_) at = 0;
        }
        fill_ += length;
        return true;
    }
    // Removes `length` bytes from the front; false, removing nothing, when fewer are held.
    bool pop(std::uint8_t* buffer, std::uint32_t length) {
        if (__builtin_expect(debug_ || length > fill_, 0) &&
            !admit(length, fill_, " pop ERROR: Fifo empty !\n"))
            return false;
        for (std::uint32_t i = 0; i < length; ++i) {
            buffer[i] = ring_[head_];
            if (++head_ == capacity_) head_ = 0;
        }
        fill_ -= length;
        return true;
    }
    void clear() { head_ = fill_ = 0; }

    void setDebug(bool debug) { debug_ = debug; }
    // The name, ":\nFront", " | " and each byte from front to back, " | Back\n".
    void print() const;

private:
    // Whether `length` bytes fit in `room`; with debug on, prints the refusal
    // or, before a change, the contents.
    bool admit(std::uint32_t length, std::uint32_t room, const char* refusal) const;

    std::uint32_t capacity_;
    bool debug_ = false;
    std::string name_;
    std::ostream& out_;
    std::array<std::uint8_t, kMaxCapacity> ring_{};
    std::uint32_t head_ = 0;
    std::uint32_t fill_ = 0;
};

}  // namespace ns_uvo_dmac
