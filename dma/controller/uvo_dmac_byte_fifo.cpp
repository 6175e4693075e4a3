/*
 * Sizes the ring and handles the paths that push and pop keep out of line: refusing a transfer
 * that does not fit and printing the contents in debug mode.
 */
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

// A depth of 16 at 64 bits gives 128 bytes.
ByteFifo::ByteFifo(std::string name, std::uint32_t depth, std::uint32_t widthBits, std::ostream& out)
    : capacity_(std::min(depth * widthBits / 8, kMaxCapacity)), name_(std::move(name)), out_(out) {}

bool ByteFifo::admit(std::uint32_t length, std::uint32_t room, const char* refusal) const {
    if (length > room) {
        if (debug_) out_ << name_ << refusal;
        return false;
    }
    if (debug_ && length != 0) print();
    return true;
}

void ByteFifo::print() const {
    out_ << name_ << ":\nFront";
    for (std::uint32_t i = 0; i < fill_; ++i) {
        out_ << " | ";
        // The index wraps as in push: with capacity 8 and head 6, the third byte comes from slot
        // 0.
        printByte(out_, ring_[(head_ + i) % capacity_]);
    }
    out_ << " | Back\n";
}

}  // namespace ns_uvo_dmac
