// The channels of one master and direction: one address map per attribute
// record, and the channels whose first access is still in flight.
//
// A cache holds at most kMaxAddressMaps maps. The records come from the
// master's users (a guest's DMA attributes choose them), so a master that
// keeps using new records would otherwise keep a map for each for ever:
// making a map beyond the bound first drops one, revoking its routes as a
// bus map change over them would. Its next access finds its route again
// through the bus. The map dropped is the one used less recently of two
// picked at random: the map used last is never dropped, and a master that
// cycles over one record more than the bound does not drop a map on every
// access (as dropping the least recently used one would).
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "bus/channel/bus_master_observer.h"
#include "bus/channel/channel.h"
#include "bus/channel/channel_address_map.h"
#include "bus/channel/drop_pick.h"
#include "bus/records/request_record.h"
#include "bus/records/transaction_attributes.h"
#include "bus/records/tx_result.h"
#include "framework/connect/fixed_vector.h"
#include "runtime/hot_path.h"

namespace qfx {

template <typename Access>
class ChannelCache {
public:
    using ChannelType = Channel<Access>;
    using AddressMap = ChannelAddressMap<Access>;

    struct AccessResult {
        Tx_Result result;
        // The channel that served the access, held by the cache's address
        // map (a caller that keeps it must observe it), or none.
        ChannelType* channel;
    };

    // 64 records are far more than one master's users take turns with; each
    // map holds at most ChannelAddressMap::kMaxChannels routes.
    static constexpr std::size_t kMaxAddressMaps = 64;

    // With `pageFlag` 0 every new channel is narrowed to the 4 KiB page of its
    // first address before its first access.
    explicit ChannelCache(uint8_t pageFlag = 0) : pageFlag_(pageFlag) {}
    ChannelCache(const ChannelCache&) = delete;
    ChannelCache& operator=(const ChannelCache&) = delete;

    // Carries `request` out at `address` through the channel of `attributes`
    // that covers it, or through a new channel whose first handler is
    // `firstHandler`; a new channel that survives its first access is kept.
    ZRK_HOT AccessResult access(typename ChannelType::Handler* firstHandler, uint64_t address,
                                RequestRecord* request, const TransactionAttributes& attributes);

    // Revokes every channel whose first access is in flight; each access
    // still drops its references when it returns.
    void revokePending();

    // Keeps `observer` for new address maps and puts it, in place of the
    // previous one, on every map and channel.
    void setBusMasterObserver(BusMasterObserver* observer);
    BusMasterObserver* busMasterObserver() const { return busMasterObserver_; }

    // Calls `visit(map)` for every address map; no map is dropped meanwhile.
    template <typename Visit>
    void forEachAddressMap(Visit&& visit) {
        ++busy_;
        for (const auto& entry : maps_) visit(*entry.second);
        --busy_;
    }
    std::size_t pendingCount() const { return pending_.size(); }

    // An owned address map and the cache's use count when it was last found.
    struct MapSlot : std::unique_ptr<AddressMap> {
        uint64_t lastUse = 0;
    };
    const std::map<TransactionAttributes, MapSlot>& addressMaps() const { return maps_; }

private:
    AddressMap& addressMapFor(const TransactionAttributes& attributes) {
        if (lastMap_ != nullptr && attributes == lastKey_) return *lastMap_;
        return findAddressMap(attributes);
    }
    // Finds or makes the map of `attributes` and makes it the last one found.
    AddressMap& findAddressMap(const TransactionAttributes& attributes);
    // Drops the map used less recently of two picked at random.
    void dropMap();
    AccessResult firstAccess(AddressMap& map, typename ChannelType::Handler* firstHandler, uint64_t address,
                             RequestRecord* request, const TransactionAttributes& attributes);

    std::map<TransactionAttributes, MapSlot> maps_;
    // The map found last and its record: a master's accesses mostly carry
    // one record. It has the highest use count, so it is never the map
    // dropped.
    AddressMap* lastMap_ = nullptr;
    TransactionAttributes lastKey_;
    uint64_t uses_ = 0;
    DropPick pick_;
    // First accesses in flight and walks over the maps: while any runs, a
    // map in use could be dropped, so none is (the bound waits for the next
    // new map made outside them).
    uint32_t busy_ = 0;
    BusMasterObserver* busMasterObserver_ = nullptr;
    uint8_t pageFlag_;
    loom::FixedVector<ChannelType*, 4> pending_;
};

extern template class ChannelCache<AccessRead>;
extern template class ChannelCache<AccessWrite>;

}  // namespace qfx
