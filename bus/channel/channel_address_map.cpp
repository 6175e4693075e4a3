#include "bus/channel/channel_address_map.h"

#include <algorithm>
#include <utility>

namespace qfx {

template <typename Access>
ChannelAddressMap<Access>::~ChannelAddressMap() {
    // Releasing may run callbacks: let none of them see a half-emptied map.
    const Entries channels = std::move(channels_);
    channels_.clear();
    for (const auto& entry : channels) {
        ChannelType* channel = entry.second;
        channel->removeObserver(this);
        if (busMasterObserver_ != nullptr) channel->removeBusMasterObserver(busMasterObserver_);
        channel->release();
    }
}

template <typename Access>
void ChannelAddressMap<Access>::channelInvalidated(ChannelType* channel) {
    if (channel == revoking_) return;  // already out of the map
    auto it = firstEndingAtOrAbove(channel->upstream.last);
    if (it == channels_.end() || it->second != channel) {
        // Remapped since it was entered: its key no longer follows its range.
        it = std::find_if(channels_.begin(), channels_.end(),
                          [channel](const Entry& entry) { return entry.second == channel; });
        if (it == channels_.end()) return;
    }
    channels_.erase(it);
    if (busMasterObserver_ != nullptr)
        busMasterObserver_->revokeRange(channel->upstream.first, channel->upstream.last);
    channel->release();
}

template <typename Access>
void ChannelAddressMap<Access>::revokeOverlapping(uint64_t first, uint64_t last) {
    // The map stays among the channel's observers and ignores the call,
    // which is cheaper than taking it off the list first.
    const auto revokeTakenOut = [this](ChannelType* channel) {
        if (busMasterObserver_ != nullptr) channel->removeBusMasterObserver(busMasterObserver_);
        ChannelType* const outer = revoking_;
        revoking_ = channel;
        channel->revoke();
        revoking_ = outer;
        channel->release();
    };
    if (first <= last) {
        const auto begin = firstEndingAtOrAbove(first);
        auto end = begin;
        while (end != channels_.end() && end->first <= last) ++end;
        if (end != channels_.end() && end->second->upstream.contains(last)) ++end;
        // Taken out of the map first, so that no callback below finds them.
        // The common case, one route over the range, needs no list.
        if (end - begin == 1) {
            ChannelType* channel = begin->second;
            channels_.erase(begin);
            revokeTakenOut(channel);
        } else if (begin != end) {
            loom::FixedVector<ChannelType*, 4> revoked;
            for (auto it = begin; it != end; ++it) revoked.push_back(it->second);
            channels_.erase(begin, end);
            for (std::size_t i = 0; i < revoked.size(); ++i) revokeTakenOut(revoked[i]);
        }
    }
    if (busMasterObserver_ != nullptr) busMasterObserver_->revokeRange(first, last);
}

template <typename Access>
void ChannelAddressMap<Access>::revokeAll() {
    if (channels_.empty()) return;
    // Every key lies from the first route's upstream first address (or its
    // key, should a remap have emptied its range) to the last route's key.
    const Entry& front = channels_.front();
    revokeOverlapping(std::min(front.second->upstream.first, front.first), channels_.back().first);
}

template <typename Access>
void ChannelAddressMap<Access>::dropRun() {
    const std::size_t count = std::min(kDroppedRoutes, channels_.size());
    if (count == 0) return;
    const std::size_t first = pick_.below(channels_.size() - count + 1);
    const Entry& front = channels_[first];
    const uint64_t lastKey = channels_[first + count - 1].first;
    // From the first route's upstream first address (its key, should a remap
    // have emptied its range) to the last route's key: no other route's key
    // lies in between.
    const AddressRange& frontRange = front.second->upstream;
    revokeOverlapping(frontRange.empty() ? front.first : std::min(frontRange.first, front.first), lastKey);
}

template <typename Access>
bool ChannelAddressMap<Access>::enter(ChannelType* channel) {
    if (channels_.size() >= kMaxChannels) dropRun();
    const uint64_t key = channel->upstream.last;
    const auto it = firstEndingAtOrAbove(key);
    if (it != channels_.end() && it->first == key) return false;
    channels_.insert(it, Entry{key, channel});
    channel->addObserver(this);
    if (busMasterObserver_ != nullptr) channel->addBusMasterObserver(busMasterObserver_);
    return true;
}

template <typename Access>
void ChannelAddressMap<Access>::setBusMasterObserver(BusMasterObserver* observer) {
    for (const auto& entry : channels_) {
        if (busMasterObserver_ != nullptr) entry.second->removeBusMasterObserver(busMasterObserver_);
        if (observer != nullptr) entry.second->addBusMasterObserver(observer);
    }
    busMasterObserver_ = observer;
}

template class ChannelAddressMap<AccessRead>;
template class ChannelAddressMap<AccessWrite>;

}  // namespace qfx
