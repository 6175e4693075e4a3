#include "bus/channel/channel_cache.h"

#include <cstddef>
#include <iterator>

namespace qfx {

namespace {
constexpr uint64_t CACHE_PAGE_MASK = 0xFFF;
}  // namespace

template <typename Access>
typename ChannelCache<Access>::AddressMap& ChannelCache<Access>::findAddressMap(
    const TransactionAttributes& attributes) {
    auto found = maps_.find(attributes);
    if (found == maps_.end()) {
        while (busy_ == 0 && maps_.size() >= kMaxAddressMaps) dropMap();
        found =
            maps_.emplace(attributes, MapSlot{{std::make_unique<AddressMap>(busMasterObserver_)}, 0}).first;
    }
    found->second.lastUse = ++uses_;
    lastMap_ = found->second.get();
    lastKey_ = attributes;
    return *lastMap_;
}

template <typename Access>
void ChannelCache<Access>::dropMap() {
    // Two different maps (the bound is far above two).
    const std::size_t count = maps_.size();
    const std::size_t one = pick_.below(count);
    const std::size_t other = (one + 1 + pick_.below(count - 1)) % count;
    const auto first = std::next(maps_.begin(), static_cast<std::ptrdiff_t>(one));
    const auto second = std::next(maps_.begin(), static_cast<std::ptrdiff_t>(other));
    const auto victim = first->second.lastUse < second->second.lastUse ? first : second;
    // Out of the cache first: an access made from a callback below finds or
    // makes a map of its own and enters no route into this one.
    const std::unique_ptr<AddressMap> map = std::move(victim->second);
    maps_.erase(victim);
    if (map.get() == lastMap_) lastMap_ = nullptr;
    // Its routes go as a bus map change over them would take them.
    ++busy_;
    map->revokeAll();
    --busy_;
}

template <typename Access>
typename ChannelCache<Access>::AccessResult ChannelCache<Access>::access(
    typename ChannelType::Handler* firstHandler, uint64_t address, RequestRecord* request,
    const TransactionAttributes& attributes) {
    AddressMap& map = addressMapFor(attributes);
    ChannelType* channel = map.find(address);
    if (channel == nullptr) return firstAccess(map, firstHandler, address, request, attributes);

    channel->addReference();
    DownstreamRequest<Access> hop{channel->toDownstream(address), request, channel, 0};
    const Tx_Result result = channel->forwardRequest(&hop);
    ChannelType* survivor = channel->chainState() != ChannelType::CHAIN_EMPTY ? channel : nullptr;
    channel->release();
    return {result, survivor};
}

// The cold path of a new route: a channel block from the spare list, the
// forward down the first handler (the interconnect and the end point do the
// rest), one binary search and one insertion into the map's vector; no heap
// allocation once the spare list and the vector have grown.
template <typename Access>
typename ChannelCache<Access>::AccessResult ChannelCache<Access>::firstAccess(
    AddressMap& map, typename ChannelType::Handler* firstHandler, uint64_t address, RequestRecord* request,
    const TransactionAttributes& attributes) {
    ChannelType* channel = ChannelType::create(firstHandler, attributes);  // the cache's reference
    if (pageFlag_ == 0)
        channel->remap(address & ~CACHE_PAGE_MASK, address | CACHE_PAGE_MASK, address & ~CACHE_PAGE_MASK);

    pending_.push_back(channel);
    channel->addReference();  // the access's own
    DownstreamRequest<Access> hop{channel->toDownstream(address), request, channel, 0};
    ++busy_;  // `map` stays in place
    const Tx_Result result = channel->forwardRequest(&hop);
    --busy_;
    const bool stillPending = pending_.removeFirst(channel);

    // A channel entered meanwhile (by a nested access) serves from now on.
    ChannelType* entered = map.find(address);
    // A map keeps one channel per upstream last address: a new channel whose
    // key is taken is dropped like a revoked one.
    const bool keep = entered == nullptr && stillPending &&
                      channel->chainState() != ChannelType::CHAIN_EMPTY && map.enter(channel);
    if (!keep) {
        channel->release();
        channel->release();
        return {result, entered};
    }
    channel->release();  // the cache's reference has passed to the map
    return {result, channel};
}

template <typename Access>
void ChannelCache<Access>::revokePending() {
    while (ChannelType* channel = pending_.takeLast()) channel->revoke();
}

template <typename Access>
void ChannelCache<Access>::setBusMasterObserver(BusMasterObserver* observer) {
    busMasterObserver_ = observer;
    for (const auto& entry : maps_) entry.second->setBusMasterObserver(observer);
}

template class ChannelCache<AccessRead>;
template class ChannelCache<AccessWrite>;

}  // namespace qfx
