#include "dma/controller/uvo_dmac_byte_fifo.h"

#include <algorithm>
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
    if (debug_) print();
    for (std::uint32_t i = 0; i < length; ++i) ring_[(head_ + fill_ + i) % capacity_] = bytes[i];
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
    for (std::uint32_t i = 0; i < length; ++i) buffer[i] = ring_[(head_ + i) % capacity_];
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
