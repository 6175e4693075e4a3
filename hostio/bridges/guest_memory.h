// The socket bridge's view of guest memory through a legacy transaction
// generator: fields as single 16-bit or 32-bit accesses, blocks as single
// bytes up to the next word boundary, whole words, then single bytes. The
// results of the accesses are not examined: a failed read leaves zero.
#pragma once

#include <cstdint>

#include "bus/master/transaction_generator.h"

namespace KPX {

class GuestMemory {
public:
    explicit GuestMemory(qfx::TransactionGenerator& generator) : generator_(generator) {}

    uint32_t read32(uint32_t address);
    uint16_t read16(uint32_t address);
    void write32(uint32_t address, uint32_t value);
    void write16(uint32_t address, uint16_t value);

    // A block of `length` bytes: min(length, 4 - address mod 4) single bytes
    // (four when the address is aligned), then whole words, then the rest
    // as single bytes.
    void readBlock(uint32_t address, uint8_t* data, uint32_t length);
    void writeBlock(uint32_t address, const uint8_t* data, uint32_t length);

private:
    template <class Byte, class Word>
    static void walkBlock(uint32_t address, uint32_t length, Byte byte, Word word);

    qfx::TransactionGenerator& generator_;
};

}  // namespace KPX
