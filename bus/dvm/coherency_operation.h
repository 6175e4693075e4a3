// Coherency operation codes: what a snoop asks of a cache and what a request
// record's operation field says of an access (plain reads and writes carry
// Default).
#pragma once

#include <cstdint>

namespace ACE {

enum CoherencyOperation : uint32_t {
#define ZRK_COHERENCY_OPERATION(name) name,
#include "bus/dvm/coherency_operations.def"
#undef ZRK_COHERENCY_OPERATION
};

// Codes at or above this value name no operation.
constexpr uint32_t kCoherencyOperationCount = DebugWrite + 1;

// The operation's name, or "<Error>" for a code that names none.
const char* coherencyOperationName(uint32_t code);

}  // namespace ACE
