// The coherency snoop that an interconnect sends upstream to a caching master.
#pragma once

#include <cstdint>
#include <iosfwd>

namespace ACE {

// Bits of `SnoopRequest::response`.
enum SnoopResponseBits : uint8_t {
    SNOOP_DATA_TRANSFER = 1u << 0,
    SNOOP_ERROR = 1u << 1,
    SNOOP_PASS_DIRTY = 1u << 2,
    SNOOP_IS_SHARED = 1u << 3,
    SNOOP_WAS_UNIQUE = 1u << 4,
};

// Bit 63 of `first` and `last` marks a non-secure range; bits 62 and 63 are
// attributes, not address bits.
constexpr uint64_t kSnoopNonSecureBit = 1ull << 63;
constexpr uint64_t kSnoopAttributeBits = 3ull << 62;

struct SnoopRequest {
    uint32_t operation = 0;   // coherency operation code
    uint8_t* data = nullptr;  // the range's data, with SNOOP_DATA_TRANSFER
    uint64_t first = 0;       // inclusive; none when last < first
    uint64_t last = 0;
    uint8_t response = 0;             // SnoopResponseBits
    uint8_t domain = 0;               // shareability domain code
    uint8_t triggeringOperation = 0;  // the downstream access's operation code
};

// "<NoOperation>" for a NoOperation snoop; otherwise the range, the
// operation's name and the response bits, for example
// "[ s-0000000000001000,  s-000000000000103f]-ReadShared-PassClean-Shared".
std::ostream& operator<<(std::ostream& os, const SnoopRequest& request);

}  // namespace ACE
