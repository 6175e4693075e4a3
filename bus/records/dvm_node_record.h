// One DVM node reachable from a node, as node discovery reports it.
#pragma once

#include <cstdint>

#include "bus/records/bus_declarations.h"

namespace qfx {

struct DVMNodeRecord {
    DVMNode* source = nullptr;  // the recording node
    DVMNode* node = nullptr;    // the node found
    uint32_t id = 0;            // the arc identifier the found node gave
    uint32_t port = 0;          // the recording node's port index
    bool upstream = false;      // found above the recording node
};

}  // namespace qfx
