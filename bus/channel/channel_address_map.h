// The channels of one master, direction and attribute record, found by
// address. The map owns one reference of each of its channels and observes
// them; a channel that is invalidated leaves the map.
//
// The entries are a vector sorted by upstream last address: a master holds
// few routes per record, a lookup is a binary search over contiguous memory
// and entering or dropping a route reuses the vector's storage instead of
// allocating a tree node (entering shifts the entries above it).
//
// A map holds at most kMaxChannels routes. A master that keeps reaching new
// pages (a DMA sweep over aliases of a small memory) would otherwise keep a
// channel per page for ever, in the map and in every end point's list:
// entering a route into a full map first drops kDroppedRoutes of them that
// follow one another in address order from one picked at random, as a bus
// map change over their range would. A master that cycles over one page
// more than the bound then makes a run of routes again about once a round,
// not every route on every access (as dropping them all, or the oldest or
// least recently used ones, would); a run picked at a fixed place would
// sit in the way of some sweep. The next access to a dropped page finds its
// route again through the bus.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "bus/channel/bus_master_observer.h"
#include "bus/channel/channel.h"
#include "bus/channel/drop_pick.h"

namespace qfx {

template <typename Access>
class ChannelAddressMap : public Channel<Access>::Observer {
public:
    using ChannelType = Channel<Access>;
    // Upstream last address -> channel.
    using Entry = std::pair<uint64_t, ChannelType*>;
    using Entries = std::vector<Entry>;

    // 2048 routes are 8 MiB of pages per record, and entering shifts at most
    // 32 KiB. A run of 32 is as many channel blocks as a thread keeps spare
    // (channel.cpp): the routes that replace a run take its blocks back
    // without a trip to the heap.
    static constexpr std::size_t kMaxChannels = 2048;
    static constexpr std::size_t kDroppedRoutes = 32;

    explicit ChannelAddressMap(BusMasterObserver* busMasterObserver = nullptr)
        : busMasterObserver_(busMasterObserver) {}
    ~ChannelAddressMap() override;
    ChannelAddressMap(const ChannelAddressMap&) = delete;
    ChannelAddressMap& operator=(const ChannelAddressMap&) = delete;

    void channelInvalidated(ChannelType* channel) override;

    // The channel whose upstream range holds `address`, or none.
    ChannelType* find(uint64_t address) const {
        const auto it = firstEndingAtOrAbove(address);
        if (it == channels_.end() || !it->second->upstream.contains(address)) return nullptr;
        return it->second;
    }

    // Takes over one owner reference of `channel` under its upstream last
    // address and observes it (with the bus-master observer too). False, and
    // nothing taken, when another channel already has that last address. A
    // full map first drops a run of its routes (revokeOverlapping over them).
    bool enter(ChannelType* channel);

    // Revokes every channel whose upstream range overlaps [first, last]
    // (none for the empty range) without telling the map's bus-master
    // observer of each, then tells it revokeRange(first, last) once.
    void revokeOverlapping(uint64_t first, uint64_t last);

    // Revokes every route of the map, as revokeOverlapping over the range
    // from the first route's to the last route's; nothing for an empty map.
    void revokeAll();

    // Replaces the bus-master observer on every channel of the map and keeps
    // the new one (or none) for channels entered later.
    void setBusMasterObserver(BusMasterObserver* observer);
    BusMasterObserver* busMasterObserver() const { return busMasterObserver_; }

    // In ascending order of upstream last address.
    const Entries& channels() const { return channels_; }

private:
    // Revokes kDroppedRoutes routes that follow one another (all of them in
    // a smaller map) from a route picked at random, as revokeOverlapping over
    // their range.
    void dropRun();
    static bool endsBelow(const Entry& entry, uint64_t address) { return entry.first < address; }
    typename Entries::const_iterator firstEndingAtOrAbove(uint64_t address) const {
        return std::lower_bound(channels_.begin(), channels_.end(), address, endsBelow);
    }
    typename Entries::iterator firstEndingAtOrAbove(uint64_t address) {
        return std::lower_bound(channels_.begin(), channels_.end(), address, endsBelow);
    }

    Entries channels_;
    BusMasterObserver* busMasterObserver_;
    // The channel that revokeOverlapping is revoking, or none.
    ChannelType* revoking_ = nullptr;
    DropPick pick_;
};

extern template class ChannelAddressMap<AccessRead>;
extern template class ChannelAddressMap<AccessWrite>;

}  // namespace qfx
