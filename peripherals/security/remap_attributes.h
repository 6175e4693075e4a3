// What the security components read of a route's remap request: the
// attribute record as the route carries it on, and the remap results.
#pragma once

#include <cstdint>

#include "bus/interconnect/remap_request.h"
#include "bus/records/transaction_attributes.h"

namespace loom::periph {

// The results a security decision answers a bus mapper's "remap" with.
enum RemapResult : uint32_t {
    REMAP_PASS = 0,             // route the access to master port 0
    REMAP_ABORT = 0xFFFFFFFF,   // answer it with the abort result
    REMAP_IGNORE = 0xFFFFFFFE,  // reads answer zeros, writes do nothing, both succeed
};

// Bit 1 of the attribution label in the user flags: the address lies in a
// secure or non-secure-callable region.
constexpr uint32_t LABEL_SECURE = 1u << 1;

// The attributes of the route under decision: the live record where the
// mapper gives one, else the record at arrival.
inline const qfx::TransactionAttributes& decisionAttributes(const qfx::RemapRequest& request) {
    return request.live_attributes != nullptr ? *request.live_attributes : request.attributes;
}

}  // namespace loom::periph
