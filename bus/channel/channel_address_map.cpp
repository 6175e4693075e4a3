#include "bus/channel/channel_address_map.h"

#include <utility>

namespace qfx {

template <typename Access>
ChannelAddressMap<Access>::~ChannelAddressMap() {
    // Releasing may run callbacks: let none of them see a half-emptied map.
    const std::map<uint64_t, ChannelType*> channels = std::move(channels_);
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
    auto it = channels_.find(channel->upstream.last);
    if (it == channels_.end() || it->second != channel) {
        // Remapped since it was entered: its key no longer follows its range.
        it = channels_.begin();
        while (it != channels_.end() && it->second != channel) ++it;
        if (it == channels_.end()) return;
    }
    channels_.erase(it);
    if (busMasterObserver_ != nullptr)
        busMasterObserver_->revokeRange(channel->upstream.first, channel->upstream.last);
    channel->release();
}

template <typename Access>
void ChannelAddressMap<Access>::revokeOverlapping(uint64_t first, uint64_t last) {
    // Taken out of the map first, so that no callback below finds them.
    loom::FixedVector<ChannelType*, 4> revoked;
    if (first <= last) {
        auto it = channels_.lower_bound(first);
        while (it != channels_.end() && it->first <= last) {
            revoked.push_back(it->second);
            it = channels_.erase(it);
        }
        if (it != channels_.end() && it->second->upstream.contains(last)) {
            revoked.push_back(it->second);
            channels_.erase(it);
        }
    }
    for (std::size_t i = 0; i < revoked.size(); ++i) {
        ChannelType* channel = revoked[i];
        if (busMasterObserver_ != nullptr) channel->removeBusMasterObserver(busMasterObserver_);
        channel->revoke(this);
        channel->release();
    }
    if (busMasterObserver_ != nullptr) busMasterObserver_->revokeRange(first, last);
}

template <typename Access>
bool ChannelAddressMap<Access>::enter(ChannelType* channel) {
    if (!channels_.emplace(channel->upstream.last, channel).second) return false;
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
