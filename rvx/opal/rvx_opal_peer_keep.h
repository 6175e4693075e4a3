#pragma once
// The router's count of what instances keep for its peers (proxy functions,
// breakpoints): per peer channel, against one bound each. The router tells
// it which instances each peer has registered and when a peer has gone.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "opal/instance/opal_peer_keep.h"

namespace rvx {

class OpalRouterPeerKeep final : public opal::r0main::OpalPeerKeep {
public:
    static constexpr size_t kDefaultBoundBytes = size_t{1} << 20;

    explicit OpalRouterPeerKeep(size_t boundBytes = kDefaultBoundBytes) : bound_(boundBytes) {}

    size_t boundBytes() const override { return bound_; }
    // A peer's channel has registered instId / no longer holds it.
    void bind(uint64_t instId, uint64_t channelId);
    void unbind(uint64_t instId);
    // The peer has gone: its count goes, and shares given back later count
    // for nothing.
    void forget(uint64_t channelId);
    // Bytes counted for the channel.
    size_t kept(uint64_t channelId) const;

private:
    bool count(uint64_t ownerInstId, size_t bytes, uint64_t& connection) override;
    void give(uint64_t connection, size_t bytes) override;

    const size_t bound_;
    mutable std::mutex mutex_;
    std::unordered_map<uint64_t, uint64_t> channelOf_;  // peers' instances
    std::unordered_map<uint64_t, size_t> kept_;         // by channel
};

}  // namespace rvx
