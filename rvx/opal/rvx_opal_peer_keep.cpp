/*
 * Counts bytes per peer channel against one bound. An owning instance is resolved to its channel
 * through channelOf_, and count hands that channel back as the connection give expects, so a share
 * returns to the right count even after the instance was unbound. Each method holds the mutex for
 * its whole body.
 */
#include "rvx/opal/rvx_opal_peer_keep.h"

#include <algorithm>

namespace rvx {

void OpalRouterPeerKeep::bind(uint64_t instId, uint64_t channelId) {
    std::lock_guard<std::mutex> lock(mutex_);
    channelOf_[instId] = channelId;
}

void OpalRouterPeerKeep::unbind(uint64_t instId) {
    std::lock_guard<std::mutex> lock(mutex_);
    channelOf_.erase(instId);
}

void OpalRouterPeerKeep::forget(uint64_t channelId) {
    std::lock_guard<std::mutex> lock(mutex_);
    kept_.erase(channelId);
    for (auto owner = channelOf_.begin(); owner != channelOf_.end();)
        owner = owner->second == channelId ? channelOf_.erase(owner) : std::next(owner);
}

size_t OpalRouterPeerKeep::kept(uint64_t channelId) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = kept_.find(channelId);
    return found == kept_.end() ? 0 : found->second;
}

bool OpalRouterPeerKeep::count(uint64_t ownerInstId, size_t bytes, uint64_t& connection) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto owner = channelOf_.find(ownerInstId);
    if (owner == channelOf_.end()) {
        connection = 0;
        return true;
    }
    size_t& kept = kept_[owner->second];
    // The sum kept + bytes is avoided because it could overflow. With a bound of 100 and 90 kept,
    // 10 bytes fit and 11 are refused.
    if (bytes > bound_ - std::min(kept, bound_)) return false;
    kept += bytes;
    connection = owner->second;
    return true;
}

void OpalRouterPeerKeep::give(uint64_t connection, size_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = kept_.find(connection);
    if (found == kept_.end()) return;
    found->second -= std::min(found->second, bytes);
}

}  // namespace rvx
