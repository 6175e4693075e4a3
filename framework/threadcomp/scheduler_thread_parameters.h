// What a peer may ask of a scheduler thread it sets up.
#pragma once

#include <cstdint>

namespace loom {

struct SchedulerThreadParameters {
    // Bytes of stack for the thread's body.
    uint64_t stackSize;
};

}  // namespace loom
