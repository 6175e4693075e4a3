/*
 * Builds the bridge, wires its ports and routes what arrives on them. A bus access goes from its
 * port behaviour through enter to an end point chosen by direction and page; the end point later
 * calls handleRequest, which leads into serve. Revocations run the other way, from the control
 * port to the channels of both directions and then to the cached ranges. The end point maps are
 * filled on demand, and they shrink only when the bridge is destroyed.
 */
#include "bus/bridge/bus_bridge.h"

#include "debug/core/release_version.h"
#include "debug/qedi/qedi_trace_stub.h"
#include "framework/connect/behaviour_binding.h"
#include "framework/sched/simulation_engine.h"
#include "framework/trace/component_trace.h"

namespace qfx {

ZRK_DEFINE_PORT(BusBridgeControl, ZRK_QFX_BUS_BRIDGE_CONTROL, "")

namespace {

// The key of a request's end point: 0 for a channel that still maps the
// whole space untranslated, else the request's page.
template <typename Access>
uint64_t endPointKey(const DownstreamRequest<Access>& request) {
    // Both sides must span the whole space for the shared key. Otherwise address 0x12345 gives key
    // 0x12000. A request in page 0 also gets key 0, so that end point can hold both kinds of
    // channel.
    const Channel<Access>& channel = *request.channel;
    const AddressRange whole{0, ~uint64_t{0}};
    if (channel.upstream == whole && channel.downstream == whole) return 0;
    return request.address & ~QFXBusBridgeImpl::kPageMask;
}

}  // namespace

template <typename Access>
Tx_Result BridgeHandlerImpl<Access>::handleRequest(DownstreamRequest<Access>* request) {
    // The channel's key supplies the transaction attributes, so requests of one channel are served
    // with the same attribute set, which also selects their cache container.
    return bridge_.template serve<Access>(request->channel->key, *request->request, request->address);
}

// The header declares both instantiations extern, so other files that use the handler rely on
// these definitions to link.
template class BridgeHandlerImpl<AccessRead>;
template class BridgeHandlerImpl<AccessWrite>;

// A configured minimum of 512 becomes 4096 here, while 65536 stays as given. The Opal instance is
// made last because it takes the counters, and the trace source has its fields described before it
// is registered.
QFXBusBridgeImpl::QFXBusBridgeImpl(const std::string& instanceName, loom::SimulationEngine* context,
                                   const Settings& settings)
    : loom::Component(instanceName, context),
      minRangeToCache_(std::max(settings.minRangeToCache, kMinRangeToCache)),
      counters_("QFXBusBridge-" + getName(), settings.countersFileName),
      cache_("QFXBusBridge-" + getName(), settings.dmiContainerType, settings.dumpDmiFileName) {
    stub_ = std::make_unique<glr::QEDITraceStub>(getName(), loom::systemComponentOf(context), *this,
                                                 "QFXBusBridge", loom::kReleaseVersionText);
    loom::bindBehaviour<&QFXBusBridgeImpl::doReadAccess>(qfxbus_s.connector.doReadAccess, this);
    loom::bindBehaviour<&QFXBusBridgeImpl::doWriteAccess>(qfxbus_s.connector.doWriteAccess, this);
    loom::bindBehaviour<&QFXBusBridgeImpl::revokePrefetch>(control.connector.revokePrefetch, this);
    loom::bindBehaviour<&QFXBusBridgeImpl::configure>(control.connector.configure, this);
    loom::bindBehaviour<&QFXBusBridgeImpl::setResetValue>(reset.connector.setValue, this);
    loom::bindBehaviour<&QFXBusBridgeImpl::setDumpValue>(dump_dmi.connector.setValue, this);
    config_.setBridgeFlag();
    publishPeerPort("qfxbus_s", &qfxbus_s);
    publishPeerPort("device", &device);
    publishPeerPort("control", &control);
    publishPeerPort("reset", &reset);
    publishPeerPort("dump_dmi", &dump_dmi);
    dmiTrace_.describeFields();
    stub_->traceRegistry().addEventSource(&dmiTrace_);
    opal_ = makeBridgeOpalInstance(context, getHierarchicalName(), counters_);
}

// The end points go first, while the bridge they refer to is still whole. The stub must be reset
// here: members are destroyed in reverse order of declaration, so dmiTrace_ would otherwise be
// gone before the stub through which it was registered.
QFXBusBridgeImpl::~QFXBusBridgeImpl() {
    readEndPoints_.clear();
    writeEndPoints_.clear();
    stub_.reset();
    counters_.close();
    opal_.reset();
}

template <>
QFXBusBridgeImpl::EndPoints<AccessRead>& QFXBusBridgeImpl::endPoints<AccessRead>() {
    return readEndPoints_;
}
template <>
QFXBusBridgeImpl::EndPoints<AccessWrite>& QFXBusBridgeImpl::endPoints<AccessWrite>() {
    return writeEndPoints_;
}

Tx_Result QFXBusBridgeImpl::doReadAccess(DownstreamRequest<AccessRead>* request) {
    // Counts each call at the port, discovery steps included; the channel counters in serve count
    // only what the end points pass on.
    ++counters_[BridgeCounters::cReadAccess];
    if (answerDiscovery(request)) return Tx_Result::OK;
    return enter(request);
}

Tx_Result QFXBusBridgeImpl::doWriteAccess(DownstreamRequest<AccessWrite>* request) {
    ++counters_[BridgeCounters::cWriteAccess];
    return enter(request);
}

// Runs before any end point is chosen, so a discovery step creates neither an end point nor a
// channel. The device's debug read carries the step onward with the same request, if that
// behaviour is bound; its result is ignored. Returning true makes doReadAccess answer OK at once.
bool QFXBusBridgeImpl::answerDiscovery(DownstreamRequest<AccessRead>* request) {
    if (!node_.attachToDiscovery()) return false;
    if (node_.enterDiscovery(true, false, getName().c_str()) && !device.connector.debugRead.isUnbound())
        device.connector.debugRead(
            ReadTransaction(request->address, request->request, &request->channel->key));
    node_.leaveDiscovery();
    node_.upstreamProtocol = "QFXBus";
    node_.downstreamProtocol = "Device";
    node_.setName(getHierarchicalName().c_str(), false);
    return true;
}

template <typename Access>
Tx_Result QFXBusBridgeImpl::enter(DownstreamRequest<Access>* request) {
    // Indexing the map creates an empty slot for a new key, which the next line fills, so later
    // requests of the page reuse the same end point.
    auto& slot = endPoints<Access>()[endPointKey(*request)];
    if (!slot) slot = std::make_unique<BridgeHandlerImpl<Access>>(*this);
    // Sampled before the channel is terminated, so a channel that this request adds shows up in a
    // later sample at the earliest.
    if (counters_.active()) sampleChannelCount<Access>();
    return slot->terminateChannel(request);
}

template <typename Access>
void QFXBusBridgeImpl::sampleChannelCount() {
    constexpr auto kMax =
        Access::isRead ? BridgeCounters::maxReadChannelSize : BridgeCounters::maxWriteChannelSize;
    constexpr auto kAccesses = Access::isRead ? BridgeCounters::cReadAccess : BridgeCounters::cWriteAccess;
    // Walking all end points is costly once there are many. Below a maximum of 100 each access
    // takes a sample; from 100 on, only accesses whose count is a multiple of 1000 do.
    if (counters_[kMax] >= 100 && counters_[kAccesses] % 1000 != 0) return;
    uint64_t channels = 0;
    for (const auto& entry : endPoints<Access>()) {
        for (std::size_t i = 0; i < entry.second->channelCount(); ++i)
            channels += entry.second->channelAt(i) != nullptr;
    }
    counters_.raise(kMax, channels);
}

template <typename Access>
void QFXBusBridgeImpl::revokeRoutes(uint64_t start, uint64_t end) {
    const uint64_t began = counters_.active() ? BridgeCounters::now() : 0;
    EndPoints<Access>& all = endPoints<Access>();
    // Keys up to and including the page that holds `end`: that page's end
    // point serves addresses of the range as well.
    const uint64_t lastKey = end & ~kPageMask;
    // With start 0x1800 and end 0x3000 this visits keys 0x1000, 0x2000 and 0x3000. Rounding start
    // down matters, since the end point of 0x1000 also serves 0x1800.
    for (auto it = all.lower_bound(start & ~kPageMask); it != all.end() && it->first <= lastKey; ++it)
        it->second->revokeChannels(start, end);
    // Whole-space channels sit under key 0 whatever address they carry, so that end point has to
    // hear of every range. If start lies in page 0, the loop above has already visited it.
    if ((start & ~kPageMask) != 0) {
        auto zero = all.find(0);
        if (zero != all.end()) zero->second->revokeChannels(start, end);
    }
    if (counters_.active()) counters_[BridgeCounters::totRevokeRWTime] += BridgeCounters::now() - began;
}

// The calls in the read and write paths are compiled separately from this template's definition
// and need these instantiations to link.
template void QFXBusBridgeImpl::revokeRoutes<AccessRead>(uint64_t, uint64_t);
template void QFXBusBridgeImpl::revokeRoutes<AccessWrite>(uint64_t, uint64_t);

// Both directions are revoked, and the range is removed from each attribute container, because the
// same memory may be cached under several attribute sets.
void QFXBusBridgeImpl::revokePrefetch(unsigned long start, unsigned long end) {
    dmiTrace_.emit('I', 'I', 0, start, end, nullptr);
    ++counters_[BridgeCounters::cRevokeFromDevice];
    revokeRoutes<AccessRead>(start, end);
    revokeRoutes<AccessWrite>(start, end);
    cache_.forEachContainer([&](DMIContainer& container) {
        container.read.remove(start, end);
        container.write.remove(start, end);
    });
}

// Only the asserted edge or level counts; other states are ignored. End points, routes and cached
// ranges stay in place across a reset.
void QFXBusBridgeImpl::setResetValue(loom::SignalState state) {
    if (state != loom::SignalState::Asserted) return;
    for (auto& entry : readEndPoints_) entry.second->bumpSlaveResetCounters();
    for (auto& entry : writeEndPoints_) entry.second->bumpSlaveResetCounters();
}

void QFXBusBridgeImpl::setDumpValue(loom::SignalState state) {
    if (state == loom::SignalState::Asserted) cache_.dump();
}

QFXBusBridgeImpl* createBusBridge(const std::string& instanceName, loom::SimulationEngine* context) {
    return new QFXBusBridgeImpl(instanceName, context, QFXBusBridgeImpl::Settings{});
}

}  // namespace qfx
