// How holders of channels learn of revoked direct access and of resets.
#pragma once

#include <cstdint>

namespace qfx {

class BusMasterObserver {
public:
    // Direct access to the inclusive upstream range [first, last] is withdrawn.
    virtual void revokeRange(uint64_t first, uint64_t last) = 0;
    // Which reset counters changed while an access was in flight.
    virtual void resetCountersChanged(bool master, bool interconnect, bool slave) = 0;
    virtual ~BusMasterObserver() = default;
};

}  // namespace qfx
