// The bookkeeping of the bus interface unit's priority arbitration: per
// master port, how many requests of each priority hold the bus, and which
// master port an address leaves on. The waiting itself is the bus interface
// unit's.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "framework/json/address_ranges.h"

namespace ns_uvo_dmac {

inline constexpr unsigned kMasterPortCount = 2;
inline constexpr unsigned kPriorityLevels = 16;

class PriorityArbitration {
public:
    // What a release needs to undo its acquire.
    struct Grant {
        std::uint32_t port = 0;
        std::uint32_t priority = 0;
        std::uint64_t resetCount = 0;
    };

    // Counts the request as holding the bus at its priority.
    Grant enter(std::uint32_t port, std::uint32_t priority);
    // Whether no higher level than the request's is held.
    bool mayProceed(const Grant& grant) const;
    // Undoes `grant`'s count; true when its counter has reached 0. A grant
    // taken before the latest reset leaves the cleared counter alone.
    bool leave(const Grant& grant);
    // Clears levels 0 to 14 of both ports.
    void reset();

    // The highest of levels 14 down to 1 that is held, else 0.
    std::uint32_t highestPending(std::uint32_t port) const;
    std::uint32_t count(std::uint32_t port, std::uint32_t priority) const {
        return counters_[port][priority];
    }

private:
    void setHeld(const Grant& grant) { heldLevels_[grant.port] |= 1u << grant.priority; }
    void setFree(const Grant& grant) { heldLevels_[grant.port] &= ~(1u << grant.priority); }

    std::array<std::array<std::uint32_t, kPriorityLevels>, kMasterPortCount> counters_{};
    // By port: bit n set while counter n is not 0.
    std::array<std::uint32_t, kMasterPortCount> heldLevels_{};
    std::uint64_t resetCount_ = 0;
};

// 1 when master port 1 is present and one of its ranges holds the whole
// 64-bit address, else 0.
std::uint32_t masterPortOf(std::uint64_t address, bool m1Present, const std::vector<AddressRange>& m1Ranges);

}  // namespace ns_uvo_dmac
