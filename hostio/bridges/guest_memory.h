// The socket bridge's view of guest memory through a legacy transaction
// generator: fields as single 16-bit or 32-bit accesses, blocks as single
// bytes up to the next word boundary, whole words, then single bytes. An
// access that would cross a 4 KiB page, which the bus refuses whole, moves
// as single bytes instead. Every access answers whether the bus took it;
// the first refusal's response is kept for the caller.
#pragma once

#include <cstdint>

#include "bus/master/transaction_generator.h"
#include "bus/records/tx_result.h"

namespace KPX {

class GuestMemory {
public:
    explicit GuestMemory(qfx::TransactionGenerator& generator) : generator_(generator) {}

    // False when the bus refused (part of) the access; a failed read leaves
    // `value` unchanged.
    [[nodiscard]] bool read32(uint32_t address, uint32_t& value);
    [[nodiscard]] bool read16(uint32_t address, uint16_t& value);
    [[nodiscard]] bool write32(uint32_t address, uint32_t value);
    [[nodiscard]] bool write16(uint32_t address, uint16_t value);

    // A block of `length` bytes: min(length, 4 - address mod 4) single bytes
    // (four when the address is aligned), then whole words, then the rest
    // as single bytes. Stops at the first access the bus refuses.
    [[nodiscard]] bool readBlock(uint32_t address, uint8_t* data, uint32_t length);
    [[nodiscard]] bool writeBlock(uint32_t address, const uint8_t* data, uint32_t length);

    // The response of the first refused access since the last call (OK when
    // none was), and forgets it.
    qfx::Tx_Result takeFault();

private:
    bool access(bool write, uint32_t address, uint8_t* data, uint32_t bytes);
    template <class Value>
    bool readField(uint32_t address, Value& value);
    template <class Value>
    bool writeField(uint32_t address, Value value);
    template <class Step>
    static bool walkBlock(uint32_t address, uint32_t length, Step step);

    qfx::TransactionGenerator& generator_;
    qfx::Tx_Result fault_ = qfx::Tx_Result::OK;
};

}  // namespace KPX
