// The remap decision of a bus modifier that passes every transaction on
// as a plain one: the exclusive attribute is cleared, the route keeps its
// range where the modifier allows it and carries grants of both directions.
#pragma once

#include <cstdint>

#include "bus/interconnect/remap_request.h"

namespace qfx {

// Decides `request`; answers the modifier's only master port, 0.
inline uint32_t squashExclusiveDecision(RemapRequest& request) {
    if (request.keep_range_allowed) request.keep_range = true;
    request.allow_direct_access = true;
    request.live_attributes->flags &= ~attr::EXCLUSIVE;
    return 0;
}

}  // namespace qfx
