// What a warning memory does with each access: reads return a constant,
// writes are dropped, and either may warn and abort.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "bus/records/transactions.h"
#include "bus/records/tx_result.h"

namespace WarningMemory_NS {

struct WarningMemorySettings {
    bool warnOnReads = true;
    bool warnOnWrites = true;
    bool abortOnReads = false;
    bool abortOnWrites = false;
    uint64_t readData = 0;
    std::string warning;
};

// Receives each warning text.
using WarningSink = std::function<void(const std::string&)>;

// A read (or debug read): the bytes of `readData` repeat through the address
// space, so byte k of a read at A is byte ((A mod 8) + k) mod 8 of it; an
// 8-byte read returns it whole.
qfx::Tx_Result warningMemoryRead(const WarningMemorySettings& settings, const qfx::ReadTransaction& tx,
                                 const WarningSink& warn);
// A write (or debug write): never stored.
qfx::Tx_Result warningMemoryWrite(const WarningMemorySettings& settings, const qfx::WriteTransaction& tx,
                                  const WarningSink& warn);

}  // namespace WarningMemory_NS
