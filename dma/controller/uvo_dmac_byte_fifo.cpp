#include "dma/controller/uvo_dmac_byte_fifo.h"

#include <algorithm>
#include <cstring>
#include <ostream>
#include <utility>

namespace ns_uvo_dmac {

namespace {

// A byte as seven digits, one for each of bits 7 down to 1.
void printByte(std::ostream& out, std::uint8_t byte) {
    for (unsigned mask = 0x80; mask >= 0x02; mask >>= 1) out << ((byte & mask) != 0 ? '1' : '0');
}

}  // namespace

ByteFifo::ByteFifo(std::string name, std::uint32_t depth, std::uint32_t widthBits, std::ostream& out)
    : capacity_(std::min(depth * widthBits / 8, kMaxCapacity)), name_(std::move(name)), out_(out) {}

bool ByteFifo::push(const std::uint8_t* bytes, std::uint32_t length) {
    if (length > freeSpace()) {
        if (debug_) out_ << name_ << " push ERROR: Fifo full !\n";
        return false;
    }
    if (length == 0) return true;
    if (debug_) print();
    // At most two runs: up to the end of the ring, then from its start.
    const std::uint32_t tail = (head_ + fill_) % capacity_;
    const std::uint32_t first = std::min(length, capacity_ - tail);
    std::memcpy(ring_.data() + tail, bytes, first);
    std::memcpy(ring_.data(), bytes + first, length - first);
    fill_ += length;
    return true;
}

bool ByteFifo::pop(std::uint8_t* buffer, std::uint32_t length) {
    if (length > fill_) {
        if (debug_) out_ << name_ << " pop ERROR: Fifo empty !\n";
        return false;
    }
    if (length == 0) return true;
    if (debug_) print();
    const std::uint32_t first = std::min(length, capacity_ - head_);
    std::memcpy(buffer, ring_.data() + head_, first);
    std::memcpy(buffer + first, ring_.data(), length - first);
    head_ = (head_ + length) % capacity_;
    fill_ -= length;
    return true;
}

void ByteFifo::print() const {
    out_ << name_ << ":\nFront";
    for (std::uint32_t i = 0; i < fill_; ++i) {
        out_ << " | ";
        printByte(out_, ring_[(head_ + i) % capacity_]);
    }
    out_ << " | Back\n";
}

}  // namespace ns_uvo_dmac
