// Which register accesses a device accepts: the named rules a register block
// picks for its read, write, debugRead and debugWrite behaviours alike.
#pragma once

#include <cstdint>

#include "bus/records/transactions.h"
#include "bus/records/tx_result.h"

namespace loom::periph {

enum class AccessRule {
    WordRegister,  // reads of 1, 2 or 4 bytes aligned to their size; writes of 4 bytes at a multiple of 4
    ExactlyFour,   // reads and writes of 4 bytes at a multiple of 4
    WordLanes,     // reads as WordRegister; writes of 1, 2 or 4 bytes at a multiple of 4
};

enum class AccessKind { Read, Write };

// True when the rule accepts an access of width bytes at address.
bool acceptsAccess(AccessRule rule, AccessKind kind, uint64_t address, uint32_t width);

// The result of an access the rule refuses: the error result, code 2. A
// refused access touches nothing and delivers no data.
constexpr qfx::Tx_Result REFUSED_ACCESS = qfx::Tx_Result::ABORT;

inline bool acceptsRead(AccessRule rule, const qfx::ReadTransaction& tx) {
    return acceptsAccess(rule, AccessKind::Read, tx.getAddress(), tx.getAccessWidth());
}
inline bool acceptsWrite(AccessRule rule, const qfx::WriteTransaction& tx) {
    return acceptsAccess(rule, AccessKind::Write, tx.getAddress(), tx.getAccessWidth());
}

}  // namespace loom::periph
