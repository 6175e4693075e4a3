#include "bus/slave/request_endpoint.h"

namespace qfx {

template <typename Access>
DownstreamRequestEndpoint<Access>::~DownstreamRequestEndpoint() {
    while (Channel<Access>* channel = channels_.takeLast()) {
        // A channel listed more than once is revoked once; the later entries
        // would outlive it.
        channels_.removeAll(channel);
        typename Channel<Access>::Hold hold(channel);
        // Emptied first, so that no observer told of the invalidation can
        // route a request into an end point that is going away.
        channel->clearChain();
        channel->revoke(this);
    }
}

template <typename Access>
Tx_Result DownstreamRequestEndpoint<Access>::terminateChannel(DownstreamRequest<Access>* request) {
    Channel<Access>* channel = request->channel;
    channel->addObserver(this);
    channels_.push_back(channel);
    channel->terminate(this);
    const bool oneOff = channel->upstream.empty();

    typename Channel<Access>::Hold hold(channel);
    RequestRecord& record = *request->request;
    const uint32_t operation = record.operation;
    const uint32_t permission = channel->operationTable().apply(record.operation);
    request->state = 1;
    const Tx_Result result = channel->handlerAt(0)->handleRequest(request);
    record.narrowPermissions(permission);
    record.operation = operation;
    if (oneOff) channel->clearChain();
    return result;
}

template <typename Access>
void DownstreamRequestEndpoint<Access>::revokeChannels(uint64_t first, uint64_t last) {
    if (first > last) return;
    channels_.forEach([&](Channel<Access>* channel) { channel->revokeDirectAccess(first, last); });
}

template <typename Access>
void DownstreamRequestEndpoint<Access>::bumpSlaveResetCounters() {
    channels_.forEach(
        [](Channel<Access>* channel) { ++channel->resetCounters[Channel<Access>::SLAVE_RESETS]; });
}

template class DownstreamRequestEndpoint<AccessRead>;
template class DownstreamRequestEndpoint<AccessWrite>;

}  // namespace qfx
