// The bus mapper's request path: each request that reaches a slave port asks
// the owner where its route goes, applies the decision to the route's channel
// and passes the request on, to a master port, to the aborting or ignoring
// route, or through a channel handler that runs the owner's intermediary.
#include <string>

#include "bus/interconnect/bus_mapper_core.h"
#include "bus/interconnect/bus_mapper_tracker.h"
#include "bus/interconnect/channel_handler.h"
#include "bus/interconnect/remap_transaction_intermediary.h"

namespace qfx {

namespace {

constexpr unsigned int kRemapIgnore = 0xFFFFFFFE;
constexpr uint64_t kPageLast = 0xFFF;

template <typename Access>
using Tracker = SoleTransactionTrackerAndRemapRequest<DownstreamRequest<Access>>;

template <typename Access>
auto& accessBehaviour(Bus& port) {
    if constexpr (Access::isRead)
        return port.connector.doReadAccess;
    else
        return port.connector.doWriteAccess;
}

// Withdraws the request's grant of this direction when exactly one of the
// granted range and the range its direct-access record permits is empty, or
// when both are set and overlap; disjoint or both empty keep it.
template <typename Access>
void withdrawMismatchedGrant(RequestRecord& record) {
    const void* storage = Access::isRead ? static_cast<const void*>(record.readStorage) : record.writeStorage;
    if (!record.directWanted || storage == nullptr) return;
    const AddressRange& granted = record.granted;
    const AddressRange permitted{record.metadata.first, record.metadata.last};
    const bool mismatched = granted.empty() != permitted.empty() ||
                            (!granted.empty() && !loom::intersect(granted, permitted).empty());
    if (!mismatched) return;
    if constexpr (Access::isRead)
        record.dropReadGrant();
    else
        record.dropWriteGrant();
}

// An intermediary route over an empty range: runs the request through the
// chain with `handler` as its tail, as the channel's forwarding would, but
// without settling the grant for the channel.
template <typename Access>
Tx_Result forwardThroughChainHead(Channel<Access>& channel, DownstreamRequest<Access>* request,
                                  typename Channel<Access>::Handler* handler) {
    RequestRecord& record = *request->request;
    const bool wasEmpty = channel.upstream.empty();
    const uint32_t operation = record.operation;
    const uint32_t kind = channel.operationTable().apply(record.operation);
    channel.terminate(handler);
    request->state = 1;
    const Tx_Result result = channel.handlerAt(0)->handleRequest(request);
    if (wasEmpty) channel.clearChain();
    record.operation = operation;
    record.narrowPermissions(kind);
    withdrawMismatchedGrant<Access>(record);
    return result;
}

}  // namespace

template <typename Access>
SoleTransactionTrackerAndRemapRequest<DownstreamRequest<Access>>::SoleTransactionTrackerAndRemapRequest(
    DownstreamRequest<Access>* downstream, uint32_t slavePort, bool* translatedFlag)
    : RemapRequest(downstream->channel->key, downstream->address, slavePort, Access::isRead),
      request(downstream),
      translated_flag(translatedFlag) {
    live_attributes = &downstream->channel->key;
    probe_only = downstream->request->beats == 0;
}

template <typename Access>
SoleTransactionTrackerAndRemapRequest<DownstreamRequest<Access>>::~SoleTransactionTrackerAndRemapRequest() {
    if (capture_state != CAPTURED) return;
    Channel<Access>& channel = *request->channel;
    const std::size_t handlers = channel.handlerCount();
    if (handlers != 0 &&
        channel.handlerAt(handlers - 1) == static_cast<typename Channel<Access>::Handler*>(this))
        channel.revoke();
}

template <typename Access>
CapturedTransaction* SoleTransactionTrackerAndRemapRequest<DownstreamRequest<Access>>::captureTransaction() {
    Channel<Access>& channel = *request->channel;
    RequestRecord& record = *request->request;
    applyToChannel();
    const uint32_t operation = record.operation;
    const uint32_t kind = channel.operationTable().apply(record.operation);
    channel.terminate(this);
    const bool wasEmpty = channel.upstream.empty();
    request->state = 1;
    channel.handlerAt(0)->handleRequest(request);
    if (wasEmpty) channel.clearChain();
    record.narrowPermissions(kind);
    record.operation = operation;
    // The request now stands inside the channel until applyDecision puts it
    // back.
    saved_tag_state = record.operation;
    saved_kind = static_cast<uint8_t>(channel.operationTable().apply(record.operation));
    return &captured_transaction;
}

template <typename Access>
void SoleTransactionTrackerAndRemapRequest<DownstreamRequest<Access>>::completeTransaction(
    const Tx_Result& result) {
    capture_state = COMPLETED;
    response = result;
    request->channel->revoke();
}

template <typename Access>
Tx_Result SoleTransactionTrackerAndRemapRequest<DownstreamRequest<Access>>::handleRequest(
    DownstreamRequest<Access>* downstream) {
    captured_attributes = downstream->channel->key;
    captured_transaction = {downstream->address, downstream->request, &captured_attributes};
    capture_state = CAPTURED;
    return Tx_Result::OK;
}

template <typename Access>
bool SoleTransactionTrackerAndRemapRequest<DownstreamRequest<Access>>::applyDecision() {
    if (capture_state == NOTHING_CAPTURED) {
        applyToChannel();
        return false;
    }
    RequestRecord& record = *request->request;
    record.operation = saved_tag_state;
    record.narrowPermissions(saved_kind);
    return capture_state == COMPLETED;
}

template <typename Access>
void SoleTransactionTrackerAndRemapRequest<DownstreamRequest<Access>>::applyToChannel() {
    Channel<Access>& channel = *request->channel;
    const bool arrivedShareable = isShareableCacheable(attributes.flags);
    const bool nowShareable = isShareableCacheable(channel.key.flags);
    const uint8_t* table = nullptr;
    if (force_keep_tags)
        table = mapper_tags::kKeep;
    else if (nowShareable && (!arrivedShareable || force_shareable_tags))
        table = mapper_tags::kIntoShareable;
    else if (!nowShareable && arrivedShareable)
        table = mapper_tags::kOutOfShareable;
    if (table != nullptr) channel.setOperationTable(table, mapper_tags::kLength);
    if (keep_range) return;

    *translated_flag = true;
    const uint64_t oldPage = address & PAGE_MASK;
    const uint64_t newPage = target_page & PAGE_MASK;
    request->address = newPage + (request->address - oldPage);
    // Narrows the (non-empty) range to the page and tells the observers.
    channel.remap(oldPage, oldPage + kPageLast, newPage);
}

template class SoleTransactionTrackerAndRemapRequest<DownstreamRequest<AccessRead>>;
template class SoleTransactionTrackerAndRemapRequest<DownstreamRequest<AccessWrite>>;

Tx_Result BusMapperCore::doReadAccess(uint32_t slavePort, DownstreamRequest<AccessRead>* request) {
    if (!bus_node.attachToDiscovery()) return forwardRead(slavePort, request);
    answerBusDiscovery();
    return Tx_Result::OK;
}

Tx_Result BusMapperCore::doWriteAccess(uint32_t slavePort, DownstreamRequest<AccessWrite>* request) {
    return forwardWrite(slavePort, request);
}

void BusMapperCore::answerBusDiscovery() {
    // A named node's walk is done: a step from it would change nothing.
    if (bus_node.hasName()) return;
    const std::string name = getHierarchicalName();
    for (uint32_t j = 0; j < master_ports.size(); ++j) {
        Bus* port = master_ports.made(j);
        bus_node.discoverDownstream(port != nullptr ? *port : unconnectedMasterPort(), name.c_str());
    }
    bus_node.setName(name.c_str(), true);
}

Tx_Result BusMapperCore::forwardRead(uint32_t slavePort, DownstreamRequest<AccessRead>* request) {
    return forwardAccess(slavePort, request);
}

Tx_Result BusMapperCore::forwardWrite(uint32_t slavePort, DownstreamRequest<AccessWrite>* request) {
    return forwardAccess(slavePort, request);
}

template <typename Access>
Tx_Result BusMapperCore::forwardAccess(uint32_t slavePort, DownstreamRequest<Access>* request) {
    Channel<Access>& channel = *request->channel;
    // Debugger and image-load accesses are not bus activity: they neither
    // make the first reset late nor count as traffic during a reset.
    if (!channel.key.has(attr::DEBUG)) {
        bus_seen_active = true;
        if (in_reset) bus_active_during_reset.fire();
    }
    Tracker<Access> tracker(request, slavePort, &translated_since_map_change);

    Bus* target = nullptr;
    auto& remap = control.connector.remap;
    if (!remap.isUnbound()) {
        if (upstream_busmapchanged_handling == kBusMapChangeUseDecisionGroup || reset_seen)
            tracker.snapshots.push_back({&decision_group, decision_group.takeSnapshot()});
        const unsigned int answer = remap(tracker);
        if (answer == kRemapIgnore)
            target = &ignore_route;
        else if (answer >= master_ports.size())
            target = &abort_route;
        else
            target = &master_ports.make(answer);
    } else {
        target = &master_ports.make(0);
    }

    if (tracker.do_not_cache) channel.revoke();
    if (!tracker.allow_direct_access) channel.crossGrant = 0;
    if (tracker.withhold_grants) channel.grantsWithheld = 1;
    const bool completed = tracker.applyDecision();
    while (!tracker.snapshots.empty()) {
        const RemapSnapshotEntry entry = tracker.snapshots.back();
        tracker.snapshots.pop_back();
        entry.group->recordDecision(&channel, entry.snapshot);
    }
    if (completed) return tracker.response;

    // A handler left behind a captured transaction's provisional tail would
    // never see a request: it is not added.
    typename Channel<Access>::Handler* extra = tracker.channel_handler.template get<Access>();
    if (extra != nullptr && tracker.is_read == Access::isRead &&
        tracker.capture_state == RemapRequest::NOTHING_CAPTURED)
        channel.addEndPointObserver(extra);

    if (tracker.intermediary == nullptr) {
        auto& access = accessBehaviour<Access>(*target);
        return access.isUnbound() ? accessBehaviour<Access>(abort_route)(request) : access(request);
    }
    auto* handler =
        new ChannelHandler<Access>(this, tracker.intermediary->handlerList(), target, &channel, tracker);
    Tx_Result result;
    if (channel.upstream.empty()) {
        result = forwardThroughChainHead(channel, request, handler);
    } else {
        channel.terminate(handler);
        result = channel.forwardRequest(request, true);
    }
    handler->completeRequest();
    handler->release();
    return result;
}

}  // namespace qfx
