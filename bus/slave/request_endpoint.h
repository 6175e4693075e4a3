// Where a channel ends: the handler that terminates a channel's chain, so
// that later requests on the channel come straight to it, and that keeps the
// channels terminated at it, to revoke their direct access or to detach them
// when it goes away. Memory pages and bridges derive their end points from it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bus/channel/channel.h"
#include "framework/connect/fixed_vector.h"

namespace qfx {

template <typename Access>
class DownstreamRequestEndpoint : public Channel<Access>::Handler, public Channel<Access>::Observer {
public:
    DownstreamRequestEndpoint() = default;
    DownstreamRequestEndpoint(const DownstreamRequestEndpoint&) = delete;
    DownstreamRequestEndpoint& operator=(const DownstreamRequestEndpoint&) = delete;
    // Revokes every channel still attached: its other observers are told it
    // is invalidated and nobody routes through it again.
    ~DownstreamRequestEndpoint() override;

    // Attaches the request's channel, makes this end point its terminating
    // handler and has the chain handle the request. A one-off channel (empty
    // upstream range) keeps no chain afterwards but stays listed until it
    // is released.
    Tx_Result terminateChannel(DownstreamRequest<Access>* request);
    // Withdraws direct access over [first, last] (downstream addresses) from
    // every listed channel that has it: its bus-master observers are told the
    // upstream equivalent, and the channel's direct-access flag is cleared
    // when the range covers the channel's whole range.
    void revokeChannels(uint64_t first, uint64_t last);
    // Counts a slave reset into every listed channel.
    void bumpSlaveResetCounters();

    void detachChannel(Channel<Access>* channel) override { channels_.removeFirst(channel); }
    void channelInvalidated(Channel<Access>* channel) override { detachChannel(channel); }
    void compactChannels() { channels_.compact(); }

    // Slots of the list; a slot is null while a walk has removed its channel.
    std::size_t channelCount() const { return channels_.size(); }
    Channel<Access>* channelAt(std::size_t position) const { return channels_[position]; }

protected:
    loom::FixedVector<Channel<Access>*, 4> channels_;
};

extern template class DownstreamRequestEndpoint<AccessRead>;
extern template class DownstreamRequestEndpoint<AccessWrite>;

}  // namespace qfx
