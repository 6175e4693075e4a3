// The channels of one master, direction and attribute record, found by
// address. The map owns one reference of each of its channels and observes
// them; a channel that is invalidated leaves the map.
#pragma once

#include <cstdint>
#include <map>

#include "bus/channel/bus_master_observer.h"
#include "bus/channel/channel.h"

namespace qfx {

template <typename Access>
class ChannelAddressMap : public Channel<Access>::Observer {
public:
    using ChannelType = Channel<Access>;

    explicit ChannelAddressMap(BusMasterObserver* busMasterObserver = nullptr)
        : busMasterObserver_(busMasterObserver) {}
    ~ChannelAddressMap() override;
    ChannelAddressMap(const ChannelAddressMap&) = delete;
    ChannelAddressMap& operator=(const ChannelAddressMap&) = delete;

    void channelInvalidated(ChannelType* channel) override;

    // The channel whose upstream range holds `address`, or none.
    ChannelType* find(uint64_t address) const {
        const auto it = channels_.lower_bound(address);
        if (it == channels_.end() || !it->second->upstream.contains(address)) return nullptr;
        return it->second;
    }

    // Takes over one owner reference of `channel` under its upstream last
    // address and observes it (with the bus-master observer too). False, and
    // nothing taken, when another channel already has that last address.
    bool enter(ChannelType* channel);

    // Revokes every channel whose upstream range overlaps [first, last]
    // (none for the empty range) without telling the map's bus-master
    // observer of each, then tells it revokeRange(first, last) once.
    void revokeOverlapping(uint64_t first, uint64_t last);

    // Replaces the bus-master observer on every channel of the map and keeps
    // the new one (or none) for channels entered later.
    void setBusMasterObserver(BusMasterObserver* observer);
    BusMasterObserver* busMasterObserver() const { return busMasterObserver_; }

    // Upstream last address -> channel.
    const std::map<uint64_t, ChannelType*>& channels() const { return channels_; }

private:
    std::map<uint64_t, ChannelType*> channels_;
    BusMasterObserver* busMasterObserver_;
};

extern template class ChannelAddressMap<AccessRead>;
extern template class ChannelAddressMap<AccessWrite>;

}  // namespace qfx
