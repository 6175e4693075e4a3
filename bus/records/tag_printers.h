// Printers of the tag metadata unit and of access decisions.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "bus/records/slave_types.h"

namespace qfx {

// "DO_DATA_ACCESS", "DO_DOWNSTREAM_BUS_ACCESS", "ABORT_DATA_ACCESS"; nothing
// for other values.
std::ostream& printAccessDecision(std::ostream& os, accessMode decision);
// "UNUSED", "SUCCESS", "FAILURE"; "ERROR" for other values.
std::ostream& printTagCheckStatus(std::ostream& os, int32_t status);
// The tag value as one hexadecimal digit, then "-D" or "-C".
std::ostream& printTagByte(std::ostream& os, uint8_t tag);

// A snapshot of bytes [first, last] with their tags (one per granule, the
// first for the granule of `first`); either pointer may be none.
struct DataWithTags {
    const uint8_t* data;
    const uint8_t* tags;
    uint64_t first;
    uint64_t last;
};
std::ostream& operator<<(std::ostream& os, const DataWithTags& snapshot);

}  // namespace qfx
