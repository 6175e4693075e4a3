// Small value types of the bus slave's control port.
#pragma once

#include <cstdint>

namespace qfx {

enum accessType : uint32_t {
    ACCESS_READ = 0,
    ACCESS_WRITE = 1,
    ACCESS_READ_WRITE = 2,
};

// The decision for accesses to a region; values 3 to 15 may be stored too.
enum accessMode : uint32_t {
    DO_DATA_ACCESS = 0,
    DO_DOWNSTREAM_BUS_ACCESS = 1,
    ABORT_DATA_ACCESS = 2,
};

struct QFXBusSlaveRegionInfo {
    uint64_t start = 0;
    uint64_t end = 0;  // the first address after the region
};

}  // namespace qfx
