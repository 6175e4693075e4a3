// Moves a 32-bit register's bytes into a read's data and a write's bytes out
// of its data, never touching a byte outside the access.
#pragma once

#include <cstdint>

#include "bus/records/transactions.h"

namespace loom::periph {

// Fills the w bytes of one beat (w = the access width; none when the size is
// unset): byte k is byte (address mod 4) + k of the little-endian value while
// that index is below 4, and 0 beyond it.
void answerRegisterRead(const qfx::ReadTransaction& tx, uint32_t value);

// The written value: the supplied bytes, at most 4, zero-extended; nothing
// beyond the access width is read.
uint32_t writtenRegisterValue(const qfx::WriteTransaction& tx);

// The offset of the register word an access falls in: its address with the
// byte lanes cleared.
inline uint32_t registerWordOffset(const qfx::TransactionBase& tx) {
    return static_cast<uint32_t>(tx.getAddress()) & ~uint32_t{3};
}

// Whether the access is privileged.
inline bool isPrivileged(const qfx::TransactionBase& tx) {
    return (tx.getAttributeFlags() & qfx::attr::PRIVILEGED) != 0;
}

}  // namespace loom::periph
