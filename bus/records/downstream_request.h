// The per-hop request that travels down a channel.
#pragma once

#include <cstdint>

#include "bus/records/bus_declarations.h"
#include "bus/records/request_record.h"

namespace qfx {

struct AccessRead {
    static constexpr bool isRead = true;
};
struct AccessWrite {
    static constexpr bool isRead = false;
};

template <typename Access>
struct DownstreamRequest {
    uint64_t address = 0;  // in the channel's downstream address space
    RequestRecord* request = nullptr;
    Channel<Access>* channel = nullptr;
    // Position in the channel's handler chain of the next handler to call.
    uint32_t state = 0;
};

}  // namespace qfx
