// The channels of one master and direction: one address map per attribute
// record, and the channels whose first access is still in flight.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "bus/channel/bus_master_observer.h"
#include "bus/channel/channel.h"
#include "bus/channel/channel_address_map.h"
#include "bus/records/request_record.h"
#include "bus/records/transaction_attributes.h"
#include "bus/records/tx_result.h"
#include "framework/connect/fixed_vector.h"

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

    // With `pageFlag` 0 every new channel is narrowed to the 4 KiB page of its
    // first address before its first access.
    explicit ChannelCache(uint8_t pageFlag = 0) : pageFlag_(pageFlag) {}
    ChannelCache(const ChannelCache&) = delete;
    ChannelCache& operator=(const ChannelCache&) = delete;

    // Carries `request` out at `address` through the channel of `attributes`
    // that covers it, or through a new channel whose first handler is
    // `firstHandler`; a new channel that survives its first access is kept.
    AccessResult access(typename ChannelType::Handler* firstHandler, uint64_t address, RequestRecord* request,
                        const TransactionAttributes& attributes);

    // Revokes every channel whose first access is in flight; each access
    // still drops its references when it returns.
    void revokePending();

    // Keeps `observer` for new address maps and puts it, in place of the
    // previous one, on every map and channel.
    void setBusMasterObserver(BusMasterObserver* observer);
    BusMasterObserver* busMasterObserver() const { return busMasterObserver_; }

    const std::map<TransactionAttributes, std::unique_ptr<AddressMap>>& addressMaps() const { return maps_; }
    std::size_t pendingCount() const { return pending_.size(); }

private:
    AddressMap& addressMapFor(const TransactionAttributes& attributes);
    AccessResult firstAccess(AddressMap& map, typename ChannelType::Handler* firstHandler, uint64_t address,
                             RequestRecord* request, const TransactionAttributes& attributes);

    std::map<TransactionAttributes, std::unique_ptr<AddressMap>> maps_;
    // The map found last and its record: a master's accesses mostly carry
    // one record, and maps are never dropped before the cache.
    AddressMap* lastMap_ = nullptr;
    TransactionAttributes lastKey_;
    BusMasterObserver* busMasterObserver_ = nullptr;
    uint8_t pageFlag_;
    loom::FixedVector<ChannelType*, 4> pending_;
};

extern template class ChannelCache<AccessRead>;
extern template class ChannelCache<AccessWrite>;

}  // namespace qfx
