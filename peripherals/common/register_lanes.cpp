/*
 * Converts between 32-bit register values and the little-endian bytes of bus transactions,
 * independently of the host's byte order.
 */
#include "peripherals/common/register_lanes.h"

#include <cstring>

namespace loom::periph {

void answerRegisterRead(const qfx::ReadTransaction& tx, uint32_t value) {
    const uint32_t width = tx.getAccessWidth();
    uint8_t* data = tx.getData();
    const uint32_t first = static_cast<uint32_t>(tx.getAddress() % 4);
    if (width == 4 && first == 0) {  // the common case, in one store
        const uint8_t lanes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                                  static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
        std::memcpy(data, lanes, 4);
        return;
    }
    // A two-byte read at address 6 starts at lane 2 and returns bits 23:16, then 31:24.
    for (uint32_t k = 0; k < width; ++k) {
        const uint32_t lane = first + k;
        data[k] = lane < 4 ? static_cast<uint8_t>(value >> (8 * lane)) : 0;
    }
}

uint32_t writtenRegisterValue(const qfx::WriteTransaction& tx) {
    // The cap at 4 keeps the shift below 32 bits. The address plays no part: the first byte
    // supplied always lands in bits 7:0.
    const uint32_t count = tx.getAccessWidth() < 4 ? tx.getAccessWidth() : 4;
    const uint8_t* data = tx.getData();
    uint32_t value = 0;
    for (uint32_t k = 0; k < count; ++k) value |= uint32_t{data[k]} << (8 * k);
    return value;
}

}  // namespace loom::periph
