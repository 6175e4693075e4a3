// One request block of the socket bridge: its fields read from guest memory,
// the host operation run with host buffers of bounded size, and the results
// written back, the result code last into word 0. Where the bus refuses a
// field or block of the request, the request fails with -3 in word 0.
#pragma once

#include <cstdint>

#include "bus/records/tx_result.h"
#include "hostio/bridges/guest_memory.h"
#include "hostio/bridges/vsocket_host.h"

namespace KPX {

// Runs operation `operation` (vsocket_registers.h; 0 and others do nothing)
// for the block at `block`. OK, or the bus's response when word 0 itself cannot be written
// (a socket the request opened is then closed again).
qfx::Tx_Result runVSocketRequest(GuestMemory& memory, VSocketHost& host, uint32_t operation, uint32_t block);

}  // namespace KPX
