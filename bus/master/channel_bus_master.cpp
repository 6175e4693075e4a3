/*
 * Forwards channel requests to the bus port's connector and settles whether the master may use the
 * fast RAM. Atomic requests take a different path: they are wrapped in a request record with an
 * extension and enter through the read cache, with this object as the first handler. The latency
 * of these atomics is kept here from one call to the next.
 */
#include "bus/master/channel_bus_master.h"

#include "bus/records/request_extension.h"

namespace qfx {

void ChannelBusMasterUncached::bus_deadlock_trace_t::describeFields() {
    describeSource("ArchMsg.Warning.BusDeadlockDetected", "A potential bus deadlock has been detected");
    describeField<0>("MASTER_RESET", TraceFieldDescription("Bus master reset"));
    describeField<1>("INTERCONNECT_RESET", TraceFieldDescription("Bus interconnect reset"));
    describeField<2>("SLAVE_RESET", TraceFieldDescription("Bus slave reset"));
}

ChannelBusMasterUncached::ChannelBusMasterUncached(Bus& port) : port_(&port) {}

ChannelBusMasterUncached::~ChannelBusMasterUncached() = default;

Tx_Result ChannelBusMasterUncached::handleRequest(DownstreamRequest<AccessRead>* request) {
    return port_->connector.doReadAccess(request);
}

Tx_Result ChannelBusMasterUncached::handleRequest(DownstreamRequest<AccessWrite>* request) {
    return port_->connector.doWriteAccess(request);
}

void ChannelBusMasterUncached::decideFastRam(const char* busPortName) {
    // The configuration record first: the fast RAM's construction reads it.
    if (!FastRAM::getConfig().valid()) return;
    // This member holds the singleton for as long as the object lives; fastRam_ is a plain pointer
    // obtained from it.
    fastRamReference_ =
        std::make_unique<ProcessSingleton::Pointer<FastRAM::BusMaster>>(FastRAM::kFastRAMSingletonName);
    fastRam_ = fastRamReference_->get();
    // The permission stays 0 if there is no fast RAM or the port name is not enabled; in the
    // second case fastRam_ is still set.
    if (fastRam_ != nullptr && fastRam_->masterEnabled(busPortName)) permission_ = 1;
}

void ChannelBusMasterUncached::attachFastRamForTests(FastRAM::BusMaster* fastRam, bool permission) {
    fastRam_ = fastRam;
    permission_ = permission ? 1 : 0;
}

ChannelBusMaster::~ChannelBusMaster() {
    readCache.setBusMasterObserver(nullptr);
    writeCache.setBusMasterObserver(nullptr);
}

bool ChannelBusMaster::sendAtomicRequest(uint64_t creator, far_atomic::far_atomic_request_t* request,
                                         const TransactionAttributes& attributes, uint64_t address,
                                         uint8_t* tags) {
    // The extension and the record live on this stack frame, so no handler may keep a pointer to
    // them after access() returns.
    RequestExtension extension;
    extension.creator = creator;
    extension.record = request;
    extension.kind = RequestExtension::KIND_FAR_ATOMIC;
    RequestRecord record;
    record.extension = &extension;
    record.directWanted = 1;
    record.tagBuffer = tags;
    record.metadata.permissions = MetaDataView::TAG_READ | MetaDataView::TAG_WRITE;
    record.latency = atomicLatency;
    readCache.access(this, address, &record, attributes);
    // The latency goes in with the request and comes back out, so if handlers raise 10 to 15, the
    // next atomic starts at 15.
    atomicLatency = record.latency;
    return true;
}

}  // namespace qfx
