// The HLX-200's memory map, transcribed from the subsystem's description of
// it apart from its wiring rows: each range with the slave port or own port it
// reaches (or the decoder that aborts it), the address seen there, and the
// platform types on which a router lets it through.
#pragma once

#include <cstdint>
#include <vector>

namespace hlx200_test {

enum When { kAlways, kFullHlx200, kGorsel };

// Whether a range of `when` is routed on platform type `type`.
bool holds(When when, uint32_t type);

struct MapRange {
    uint64_t low;
    uint64_t high;
    // "<instance>.<port>", the own port "customer_ext_qfxbus_m", "aborted by
    // <decoder>", or "unbound <instance>.<port>" for a master port bound to
    // nothing.
    const char* end;
    uint64_t seenAtLow;
    When when;
    // The router that aborts the range when `when` does not hold.
    const char* router;
};

inline constexpr const char* kCustomerExt = "customer_ext_qfxbus_m";

// The map, from 0 to 0xFFFFFFFF without a gap, the same for both bus inputs.
const std::vector<MapRange>& hlx200Map();

}  // namespace hlx200_test
