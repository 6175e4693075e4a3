// What a bus master does to its cached channels when the bus map changes
// and when it is reset.
#include "bus/master/channel_bus_master.h"

namespace qfx {

namespace {

// [base, base + size - 1], or the empty range for size 0 or a range that
// runs past the top of the address space.
AddressRange changedRange(uint64_t base, uint64_t size) {
    const uint64_t last = base + (size - 1);
    if (size == 0 || last < base) return AddressRange{};
    return AddressRange{base, last};
}

template <typename Access>
void revokeInCache(ChannelCache<Access>& cache, AddressRange range) {
    cache.forEachAddressMap([range](auto& map) { map.revokeOverlapping(range.first, range.last); });
    cache.revokePending();
}

template <typename Access>
void countResetInCache(ChannelCache<Access>& cache) {
    cache.forEachAddressMap([](const auto& map) {
        for (const auto& entry : map.channels())
            ++entry.second->resetCounters[Channel<Access>::MASTER_RESETS];
    });
}

}  // namespace

// Per address map: one binary search for the overlapping routes, and per
// route revoked its observers told and its block back on the spare list.
void ChannelBusMaster::revokeForBusMapChange(uint64_t base, uint64_t size) {
    const AddressRange range = changedRange(base, size);
    revokeInCache(readCache, range);
    revokeInCache(writeCache, range);
}

void ChannelBusMaster::countMasterReset() {
    countResetInCache(readCache);
    countResetInCache(writeCache);
}

}  // namespace qfx
