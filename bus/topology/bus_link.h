// The links of the bus map: one record per discovered connection, and each
// node's lists of the links that start and end at it.
#pragma once

#include <cstdint>
#include <vector>

namespace qfx {

class BusNode;

// One connection that bus discovery found from a node's master port. Owned
// by the bus map and kept for the life of the process; an end is null once
// its node is destroyed (and `to` is null for a port that was not bound).
struct BusLink {
    BusNode* from = nullptr;
    BusNode* to = nullptr;
    // 1 when the starting port's "aceSnoopRequest" behaviour was bound.
    uint8_t ace = 0;
    uint64_t rangeStart = 0;
    uint64_t rangeEnd = ~uint64_t{0};
    uint64_t downstreamBase = 0;
};

// A node's links. Link objects are shared: the same link sits in its
// from-node's downstream list and in its to-node's upstream list. The add
// operations keep the invariants: at most one downstream link per to-node,
// at most one upstream link per from-node, and no link back to the owner.
struct BusNodeLinks {
    explicit BusNodeLinks(BusNode* node) : owner(node) {}

    // Appends `link` unless it leads back to the owner or a downstream link
    // to the same to-node is listed (a null to-node counts as a value).
    void addDownstream(BusLink* link);
    // Appends `link` unless it comes from the owner or an upstream link from
    // the same from-node is listed.
    void addUpstream(BusLink* link);
    void removeDownstream(const BusLink* link);
    void removeUpstream(const BusLink* link);
    bool hasDownstreamTo(const BusNode* to) const;
    bool hasUpstreamFrom(const BusNode* from) const;

    BusNode* owner;
    std::vector<BusLink*> downstream;
    std::vector<BusLink*> upstream;
    // Discovery steps currently inside the node.
    int32_t visits = 0;
    // Set once a bus loop through the node has been reported.
    uint8_t loopReported = 0;
};

}  // namespace qfx
