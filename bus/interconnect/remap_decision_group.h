// The routes that one bus mapper decided, kept revocable: every decision is
// recorded as an observer of the channel that carries it, so that a bus-map
// change or a reset of the mapper revokes exactly those channels, and a
// decision taken while the map changed is never cached.
#pragma once

#include <cstdint>

#include "bus/channel/channel.h"
#include "bus/interconnect/remap_request.h"

namespace qfx {

class RemapDecisionGroup {
public:
    class RemapDecisionGroup_Impl;

    // The generations at the time a decision was asked for.
    using Snapshot = RemapDecisionSnapshot;

    RemapDecisionGroup();
    RemapDecisionGroup(const RemapDecisionGroup&) = delete;
    RemapDecisionGroup& operator=(const RemapDecisionGroup&) = delete;
    // Revokes every live route (as busMapChanged); pending decisions go with
    // the group's state without notifying anyone.
    virtual ~RemapDecisionGroup();
    // Called when the group becomes idle: no decision and no snapshot out.
    virtual void onIdle() {}

    // Taken before the mapper asks where a transaction goes.
    Snapshot takeSnapshot();
    // Hands a snapshot back with the channel of the request it was taken for
    // (null only closes the snapshot). The route is cached unless the map
    // changed meanwhile or the channel is already empty; otherwise the
    // channel is revoked so that its masters ask again. A reset since the
    // snapshot is counted into the channel's interconnect-reset counter.
    void recordDecision(Channel<AccessRead>* channel, Snapshot snapshot);
    void recordDecision(Channel<AccessWrite>* channel, Snapshot snapshot);
    // Revokes every live route, also those recorded meanwhile.
    void busMapChanged();
    // Counts a reset into every recorded channel, then as busMapChanged.
    void reset();
    bool isIdle() const;
    // Whether a channel of any decision, live or pending, has calls in flight.
    bool hasChannelsInFlight() const;

private:
    RemapDecisionGroup_Impl* impl;
};

}  // namespace qfx
