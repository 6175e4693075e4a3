// One request block of the socket bridge: its fields read from guest memory,
// the host operation run with host buffers of bounded size, and the results
// written back, the result code last into word 0.
#pragma once

#include <cstdint>

#include "hostio/bridges/guest_memory.h"
#include "hostio/bridges/vsocket_host.h"

namespace KPX {

// The most a single transfer moves, an option value holds, a name has.
inline constexpr uint32_t kMaxTransferBytes = 65536;
inline constexpr uint32_t kMaxOptionBytes = 256;
inline constexpr uint32_t kMaxNameLength = 255;

inline constexpr uint32_t kVSocketOperations = 16;

// Runs operation `operation` (1 to 15; 0 does nothing) for the block at
// `block`.
void runVSocketRequest(GuestMemory& memory, VSocketHost& host, uint32_t operation, uint32_t block);

}  // namespace KPX
