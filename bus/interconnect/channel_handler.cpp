/*
 * Ends an upstream channel in the owner's intermediary and sends what the intermediary forwards
 * down a second channel, which is kept for later requests. handleRequest enters the intermediary,
 * forwardTransaction is its way back in, and settleChannel decides whether a new downstream
 * channel stays. Invalidations and resets can arrive in the middle of a forward, so counters and
 * extra references let the forward detect them afterwards. The creator sends the first request,
 * then calls completeRequest and finally release.
 */
#include "bus/interconnect/channel_handler.h"

#include "bus/interconnect/remap_transaction_intermediary.h"

namespace qfx {

namespace {

// The live record shows changes the decision made to the channel's key; `attributes` still holds
// the request as it arrived.
const TransactionAttributes& effectiveRecord(const RemapRequest& request) {
    return request.live_attributes != nullptr ? *request.live_attributes : request.attributes;
}

// Inclusive-range sizes minus one, so that the whole address space fits.
uint64_t spanOf(const AddressRange& range) {
    return range.last - range.first;
}

}  // namespace

template <typename Access>
Tx_Result ChannelHandler<Access>::forward_downstream_handler_t::handleRequest(
    DownstreamRequest<Access>* request) {
    if constexpr (Access::isRead)
        return port_->connector.doReadAccess(request);
    else
        return port_->connector.doWriteAccess(request);
}

template <typename Access>
ChannelHandler<Access>::ChannelHandler(ChannelHandlerBase::Observer* first,
                                       ChannelHandlerBase::Observer* second, Bus* port, ChannelType* upstream,
                                       const RemapRequest& request)
    : RemapContextTransactionGenerator(request, effectiveRecord(request)),
      ChannelHandlerBase(first, second),
      forwarder_(port),
      upstream_(upstream),
      intermediary_(request.intermediary) {
    upstream_->addDestroyedAndEmptyObserver(this);
}

template <typename Access>
ChannelHandler<Access>::~ChannelHandler() {
    // Leaves the observer list before revoking, so that the revoke cannot call
    // channelDestroyedAndEmpty on a handler being destroyed.
    if (upstream_ != nullptr) {
        upstream_->removeDestroyedAndEmptyObserver(this);
        upstream_->revoke(this);
    }
    if (downstream_ != nullptr) {
        ChannelType* channel = downstream_;
        // Cleared first, so that a channelInvalidated during the revoke does not release the
        // channel a second time.
        downstream_ = nullptr;
        channel->removeBusMasterObserver(this);
        channel->revoke(this);
        channel->release();
    }
}

template <typename Access>
Tx_Result ChannelHandler<Access>::handleRequest(DownstreamRequest<Access>* request) {
    Hold hold(this);
    if (intermediary_ == nullptr) return forwardTransaction(request->address, request->request, false);
    if constexpr (Access::isRead)
        return intermediary_->handleRead(request->address, request->request, this);
    else
        return intermediary_->handleWrite(request->address, request->request, this);
}

template <typename Access>
Tx_Result ChannelHandler<Access>::forwardTransaction(uint64_t address, RequestRecord* request,
                                                     bool passGrant) {
    if (closed_) return Tx_Result(Tx_Result::ABORT);
    // Without passGrant the request asks for no direct access, and whatever is granted anyway is
    // dropped after the forward: it would let later accesses bypass the intermediary.
    if (!passGrant) {
        request->writeStorage = nullptr;
        request->readStorage = nullptr;
        request->directWanted = 0;
        request->writeToo = 0;
        request->granted = {};
    }
    const bool isNew = downstream_ == nullptr;
    ChannelType* channel = isNew ? createDownstream() : downstream_;
    // channelInvalidated may release the handler's own reference during the forward; this one
    // keeps the channel usable until settled.
    channel->addReference();
    const uint32_t invalidations = invalidationCount_;
    const uint32_t resets = resetCount_;
    Tx_Result result;
    {
        Hold hold(this);
        DownstreamRequest<Access> downstreamRequest{channel->toDownstream(address), request, channel, 0};
        // A grant that does not pass is dropped below: the channel need not
        // settle it first.
        result = channel->forwardRequest(&downstreamRequest, !passGrant);
        if (downstream_ != channel) {
            // reset() can count only on downstream_, which does not hold a new channel yet, so a
            // reset during its first forward is added here.
            if (isNew && resetCount_ != resets) ++channel->resetCounters[ChannelType::MASTER_RESETS];
            const bool undisturbed = invalidationCount_ == invalidations && resetCount_ == resets;
            settleChannel(channel, isNew, undisturbed, request);
        }
        if (!passGrant) request->dropEveryGrant();
    }
    channel->release();
    return result;
}

template <typename Access>
Channel<Access>* ChannelHandler<Access>::createDownstream() {
    ChannelType* channel = ChannelType::create(&forwarder_, effectiveAttributes);
    channel->addObserver(this);
    return channel;
}

template <typename Access>
void ChannelHandler<Access>::settleChannel(ChannelType* channel, bool isNew, bool undisturbed,
                                           RequestRecord* request) {
    // Taken off the list whatever the outcome, so that no pointer to a freed channel stays behind.
    const bool wasInvalidated = invalidatedChannels_.removeFirst(channel);
    if (isNew && !wasInvalidated && downstream_ == nullptr &&
        channel->chainState() != ChannelType::CHAIN_EMPTY && undisturbed) {
        // The reference from create passes to downstream_. A nested forward may have installed a
        // channel already, hence the null test above.
        downstream_ = channel;
        channel->addBusMasterObserver(this);
        const AddressRange& covered = channel->upstream;
        const bool inside = covered.first <= range_.first && range_.last <= covered.last;
        // If upstream was promised 0x4000-0x4FFF but the new channel covers only 0x4000-0x47FF,
        // the promise no longer holds and the route is given up.
        if (upstream_ != nullptr && !range_.empty() && !inside) upstream_->revoke();
        return;
    }
    if (isNew) channel->release();
    channel->revoke(this);
    request->dropEveryGrant();
}

template <typename Access>
void ChannelHandler<Access>::completeRequest() {
    // The upstream channel went away during the first request; the context's end was held back
    // until now.
    if (requestState_ == UPSTREAM_GONE) contextFinished();
    requestState_ = COMPLETE;
    if (upstream_ == nullptr) return;
    if (downstream_ != nullptr && downstream_->chainState() != ChannelType::CHAIN_EMPTY) {
        range_ = downstream_->upstream;
    } else {
        const uint64_t page = target_page & PAGE_MASK;
        range_ = {page, page + 0xFFF};
    }
    // Mapping the range onto its own first address narrows the upstream channel without
    // translating it again.
    upstream_->remap(range_.first, range_.last, range_.first);
}

template <typename Access>
void ChannelHandler<Access>::contextFinished() {
    if (intermediary_ != nullptr) intermediary_->contextFinished(this);
}

template <typename Access>
void ChannelHandler<Access>::channelDestroyedAndEmpty(ChannelType* /*channel*/) {
    if (requestState_ == PENDING)
        requestState_ = UPSTREAM_GONE;
    else if (requestState_ == COMPLETE)
        contextFinished();
    // Nulled so that the destructor leaves the channel alone; release comes last because it may
    // destroy the handler.
    upstream_ = nullptr;
    release();
}

template <typename Access>
void ChannelHandler<Access>::revokeRange(uint64_t first, uint64_t last) {
    ChannelType* channel = upstream_;
    if (channel == nullptr || !channel->directAccess || channel->upstream.empty() || first > last) return;
    const AddressRange overlap = loom::intersect(AddressRange{first, last}, channel->downstream);
    if (overlap.empty()) return;
    // With upstream 0x1000-0x1FFF over downstream 0x8000-0x8FFF, the offset wraps to -0x7000 and
    // revoking 0x8100-0x81FF reaches observers as 0x1100-0x11FF.
    const uint64_t toUpstream = channel->upstream.first - channel->downstream.first;  // modulo 2^64
    const AddressRange revoked{overlap.first + toUpstream, overlap.last + toUpstream};
    typename ChannelType::Hold hold(channel);
    channel->notifyRevokeRange(revoked.first, revoked.last);
    // A partial revocation leaves directAccess set, so that later ones for the rest still get
    // through.
    const bool everything = revoked.first == 0 && revoked.last == ~uint64_t{0};
    if (everything || (!channel->upstream.empty() && spanOf(revoked) == spanOf(channel->upstream)))
        channel->directAccess = 0;
}

template <typename Access>
void ChannelHandler<Access>::resetCountersChanged(bool master, bool interconnect, bool slave) {
    reportResetCountersChanged(master, interconnect, slave);
}

template <typename Access>
void ChannelHandler<Access>::channelInvalidated(ChannelType* channel) {
    // Not the current channel, so perhaps one still in its first forward: noted for settleChannel
    // to find.
    if (channel != downstream_) {
        invalidatedChannels_.push_back(channel);
        return;
    }
    downstream_ = nullptr;
    channel->removeBusMasterObserver(this);
    channel->release();
}

template <typename Access>
void ChannelHandler<Access>::acquire() {
    ++refCount_;
    if (keep_range) closed_ = true;
}

template <typename Access>
void ChannelHandler<Access>::release() {
    dropReference();
}

template <typename Access>
void ChannelHandler<Access>::observerDestroyed() {
    if (refCount_ == 0) return;  // being destroyed: the destructor leaves the list
    // Must precede the revoke, which could otherwise lead to contextFinished being called on the
    // destroyed intermediary.
    intermediary_ = nullptr;
    leaveSecondObserver();
    if (upstream_ != nullptr) upstream_->revoke();
}

template <typename Access>
void ChannelHandler<Access>::invalidateRange(uint64_t base, uint64_t size) {
    // Counted even with no downstream channel, because a new one may be in mid-forward;
    // forwardTransaction compares the counts and then does not keep it.
    ++invalidationCount_;
    if (downstream_ == nullptr) return;
    const AddressRange changed = changedRange(base, size);
    if (!loom::intersect(changed, downstream_->upstream).empty()) downstream_->revoke();
}

template <typename Access>
void ChannelHandler<Access>::reset() {
    if (upstream_ != nullptr) ++upstream_->resetCounters[ChannelType::SLAVE_RESETS];
    ++resetCount_;
    if (downstream_ != nullptr) ++downstream_->resetCounters[ChannelType::MASTER_RESETS];
}

template class ChannelHandler<AccessRead>;
template class ChannelHandler<AccessWrite>;

}  // namespace qfx
