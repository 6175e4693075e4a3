// The per-route handler that a bus mapper puts at the end of a master's
// channel when its owner's decision named an intermediary, so that no later
// access of the route bypasses the intermediary. The handler forwards what
// the intermediary passes on into a downstream channel of its own, which the
// route's end point terminates. It counts its own references.
#pragma once

#include <cstdint>

#include "bus/channel/bus_master_observer.h"
#include "bus/channel/channel.h"
#include "bus/interconnect/channel_handler_base.h"
#include "bus/interconnect/remap_request.h"
#include "bus/protocol/bus_ports.h"
#include "framework/connect/fixed_vector.h"

namespace qfx {

template <typename Access>
class ChannelHandler : public Channel<Access>::Handler,
                       public Channel<Access>::Observer,
                       public Channel<Access>::DestroyedAndEmptyObserver,
                       public BusMasterObserver,
                       public RemapContextTransactionGenerator,
                       public ChannelHandlerBase {
public:
    using ChannelType = Channel<Access>;

    enum RequestState : uint32_t { PENDING = 0, UPSTREAM_GONE = 1, COMPLETE = 2 };

    // The first handler of each downstream channel: hands requests to the
    // mapper's chosen port.
    class forward_downstream_handler_t : public ChannelType::Handler {
    public:
        explicit forward_downstream_handler_t(Bus* port) : port_(port) {}
        Tx_Result handleRequest(DownstreamRequest<Access>* request) override;

    private:
        Bus* port_;
    };

    // Joins both lists and the upstream channel's destroyed-and-empty
    // observers, with two references: the creator's and the one given up
    // when the upstream channel is destroyed and empty.
    ChannelHandler(ChannelHandlerBase::Observer* first, ChannelHandlerBase::Observer* second, Bus* port,
                   ChannelType* upstream, const RemapRequest& request);

    Tx_Result handleRequest(DownstreamRequest<Access>* request) override;
    Tx_Result forwardTransaction(uint64_t address, RequestRecord* request, bool passGrant) override;
    void channelDestroyedAndEmpty(ChannelType* channel) override;
    void revokeRange(uint64_t first, uint64_t last) override;
    void resetCountersChanged(bool master, bool interconnect, bool slave) override;
    void channelInvalidated(ChannelType* channel) override;
    void release() override;
    void acquire() override;
    void observerDestroyed() override;
    void invalidateRange(uint64_t base, uint64_t size) override;
    void reset() override;

    // Once, after the creator's first forward: fixes the range the decision
    // holds for and narrows the upstream channel to it.
    void completeRequest();

    ChannelType* upstreamChannel() const { return upstream_; }
    ChannelType* downstreamChannel() const { return downstream_; }
    const AddressRange& range() const { return range_; }
    RemapTransactionIntermediary* intermediary() const { return intermediary_; }
    uint32_t requestState() const { return requestState_; }
    uint32_t invalidationCount() const { return invalidationCount_; }
    uint32_t resetCount() const { return resetCount_; }
    bool closed() const { return closed_; }
    int32_t references() const { return refCount_; }

private:
    ~ChannelHandler() override;

    // A reference on the handler for the duration of one call.
    class Hold {
    public:
        explicit Hold(ChannelHandler* handler) : handler_(handler) { ++handler_->refCount_; }
        ~Hold() { handler_->dropReference(); }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        ChannelHandler* handler_;
    };

    void dropReference() {
        if (--refCount_ == 0) delete this;
    }
    ChannelType* createDownstream();
    // After a forward through a channel that is not (or no longer) the
    // adopted one: adopt it, or give it up.
    void settleChannel(ChannelType* channel, bool isNew, bool undisturbed, RequestRecord* request);
    void contextFinished();

    forward_downstream_handler_t forwarder_;
    ChannelType* upstream_;
    ChannelType* downstream_ = nullptr;
    AddressRange range_;
    RemapTransactionIntermediary* intermediary_;
    uint32_t requestState_ = PENDING;
    uint32_t invalidationCount_ = 0;
    uint32_t resetCount_ = 0;
    loom::FixedVector<ChannelType*, 4> invalidatedChannels_;
    bool closed_ = false;
    int32_t refCount_ = 2;
};

extern template class ChannelHandler<AccessRead>;
extern template class ChannelHandler<AccessWrite>;

}  // namespace qfx
