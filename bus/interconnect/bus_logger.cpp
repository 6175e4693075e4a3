/*
 * Sets a child bus mapper between a slave port and a master port and fires trace events around the
 * traffic that crosses it. The constructor wires the ports and answers the mapper's control port
 * with remap and handleSnoopRequest. For each route, remap decides whether its accesses come back
 * through handleRead and handleWrite, which share traceAccess: start event, forwarding, completion
 * event. That decision hangs on one flag, which follows the listeners of the four access sources,
 * and a flip of it is announced as a change of the whole bus map.
 */
#include "bus/interconnect/bus_logger.h"

#include "bus/dvm/snoop_request.h"
#include "bus/interconnect/bus_mapper.h"
#include "bus/master/bus_logger_factory.h"
#include "debug/core/release_version.h"
#include "debug/qedi/qedi_trace_stub.h"
#include "framework/connect/behaviour_binding.h"
#include "framework/property/property_defaults.h"
#include "framework/sched/simulation_engine.h"
#include "framework/trace/component_trace.h"

namespace qfx {

namespace {

// The trace encoding of an access's result.
enum Response : uint8_t { kOkay = 0, kExclusiveOkay = 1, kSlaveError = 2, kDecodeError = 3 };

// A failed exclusive reports plain OKAY, as on AXI, where only EXOKAY tells a master that its
// exclusive access succeeded. A status without a case of its own becomes a decode error.
uint8_t responseOf(Tx_Result result, const TransactionAttributes& attributes) {
    switch (result.status) {
        case Tx_Result::OK:
            return attributes.has(attr::EXCLUSIVE) ? kExclusiveOkay : kOkay;
        case Tx_Result::EXCLUSIVEABORT:
            return kOkay;
        case Tx_Result::ABORT:
            return kSlaveError;
        default:
            return kDecodeError;
    }
}

const uint8_t kZeroByte = 0;

// The bytes an access transfers, at most the field's maximum; one zero byte
// without a buffer.
loom::size_and_pointer<QFXBusLogger::kMaxDataBytes> dataOf(const RequestRecord& request) {
    if (request.data == nullptr) return {1, &kZeroByte};
    // A negative size has no byte count and must not reach the shift below, so it yields an empty
    // field.
    if (request.size < 0) return {0, request.data};
    // Widened to 64 bits before the shift: 4 beats of size 3 give 32 bytes, while 256 beats of
    // size 7 give 32768, which the next line cuts to 4096.
    const uint64_t bytes = uint64_t{request.beats} << request.size;
    return {static_cast<uint32_t>(std::min<uint64_t>(bytes, QFXBusLogger::kMaxDataBytes)), request.data};
}

// Bytes of a snoop's inclusive range (0 when it is empty), 32 bits.
uint32_t snoopSize(const ACE::SnoopRequest& request) {
    // The range includes its last byte, hence the + 1: 0x1000 to 0x103F is 64 bytes.
    return request.last < request.first ? 0u : static_cast<uint32_t>(request.last - request.first + 1);
}

}  // namespace

QFXBusLogger::QFXBusLogger(const std::string& instanceName, loom::SimulationEngine* context,
                           const loom::Params& params)
    : loom::Component(instanceName, context) {
    loom::getPropertyBool(params, "trace_snoops", trace_snoops);
    loom::getPropertyBool(params, "trace_debug", trace_debug);

    // Made before any source is registered, because the trace registry used further down belongs
    // to it.
    debug_interface = std::make_unique<glr::QEDITraceStub>(getName(), loom::systemComponentOf(context), *this,
                                                           "QFXBusLogger", loom::kReleaseVersionText);
    // Borrowed only for its entry 0, which describes the parameters the store is created from, and
    // released straight after.
    QFXBusLoggerFactory* ownFactory = createQFXBusLoggerFactory();
    debug_interface->createParameterStore(*ownFactory->getEntry(0), params);
    ownFactory->release();

    loom::Params childParams;
    if (trace_snoops) childParams["handling_of_upstream_snoop_requests"] = "handle";
    QFXBusMapperFactory* factory = createQFXBusMapperFactory();
    mapper = static_cast<BusMapperCore*>(
        factory->instantiate(getHierarchicalName() + ":mapper", context, childParams));
    addChildComponent(mapper);
    factory->release();

    // The mapper's control port ends at mapper_control, whose behaviours are bound below, so its
    // routing questions reach this logger.
    mapper->findPort("control")->connectTo(&mapper_control);
    slave_port.connectTo(mapper->findPort("qfxbus_s"));
    mapper->findPortIndexed("qfxbus_m", 0)->connectTo(&master_port);
    loom::bindBehaviour<&QFXBusLogger::remap>(mapper_control.connector.remap, this);
    loom::bindBehaviour<&QFXBusLogger::handleSnoopRequest>(mapper_control.connector.handleSnoopRequest, this);

    publishPeerPort("qfxbus_s", &slave_port);
    publishPeerPort("qfxbus_m", &master_port);

    loom::ComponentTrace& registry = debug_interface->traceRegistry();
    // Fields are described before a source enters the registry.
    for (trace_source_details::base* source :
         {static_cast<trace_source_details::base*>(&read_access),
          static_cast<trace_source_details::base*>(&write_access),
          static_cast<trace_source_details::base*>(&read_access_start),
          static_cast<trace_source_details::base*>(&write_access_start)}) {
        source->describeFields();
        registry.addEventSource(dynamic_cast<loom::EventSourceBase*>(source));
    }
    // The sources of one class describe themselves under the same name, so each gets its own here
    // to tell reads from writes.
    read_access.setName("READ_ACCESS");
    write_access.setName("WRITE_ACCESS");
    read_access_start.setName("READ_ACCESS_START");
    write_access_start.setName("WRITE_ACCESS_START");
    // Until the owner is set, activationChanged does nothing, so no listener change can reach the
    // logger while it is being wired up.
    read_access.owner = write_access.owner = this;
    read_access_start.owner = write_access_start.owner = this;

    // Without the parameter the snoop sources are never registered here.
    if (trace_snoops) {
        snoop_request.describeFields();
        registry.addEventSource(&snoop_request);
        snoop_response.describeFields();
        registry.addEventSource(&snoop_response);
    }
}

// Ends the debug interface while the sources registered with it are still alive. The destructor
// has to be defined here, where QEDITraceStub is a complete type, since the header only declares
// it.
QFXBusLogger::~QFXBusLogger() {
    debug_interface.reset();
}

loom::ComponentTrace& QFXBusLogger::traceRegistry() const {
    return debug_interface->traceRegistry();
}

unsigned int QFXBusLogger::remap(RemapRequest& request) {
    // The live attributes, when present, take precedence over the copy in the request.
    const uint32_t flags =
        request.live_attributes != nullptr ? request.live_attributes->flags : request.attributes.flags;
    // Debug accesses are intercepted only with trace_debug; a route left without an intermediary
    // bypasses handleRead and handleWrite.
    if (intercepting && (trace_debug || (flags & attr::DEBUG) == 0)) {
        request.intermediary_context = 0;
        request.intermediary = this;
    }
    // Nothing decided above depends on the address, so the answer holds for the whole range.
    if (request.keep_range_allowed) request.keep_range = true;
    // Direct memory access never passes the logger, listening or not.
    request.withhold_grants = true;
    return 0;
}

Tx_Result QFXBusLogger::handleRead(uint64_t address, RequestRecord* request,
                                   RemapContextTransactionGenerator* context) {
    return traceAccess(address, *request, *context, read_access_start, read_access, true);
}

Tx_Result QFXBusLogger::handleWrite(uint64_t address, RequestRecord* request,
                                    RemapContextTransactionGenerator* context) {
    return traceAccess(address, *request, *context, write_access_start, write_access, false);
}

// Accesses with zero beats are forwarded like others but produce no event.
template <typename Start, typename Done>
Tx_Result QFXBusLogger::traceAccess(uint64_t address, RequestRecord& request,
                                    RemapContextTransactionGenerator& context, Start& start, Done& done,
                                    bool isRead) {
    const TransactionAttributes& route = context.effectiveAttributes;
    // Latency accumulates in the request, so the event reports the difference: 100 before and 130
    // after gives 30 ticks.
    const uint64_t timeBefore = request.latency;
    if (start.isActive() && request.beats != 0) {
        // A read has no data yet when it starts, so its start event carries one zero byte; a write
        // already shows its buffer.
        start.fire(address, static_cast<uint8_t>(request.size), static_cast<uint16_t>(request.beats),
                   route.masterId, route.flags, static_cast<uint8_t>(request.operation), route.userId(),
                   route.context,
                   isRead ? loom::size_and_pointer<kMaxDataBytes>{1, &kZeroByte} : dataOf(request));
    }
    const Tx_Result result = context.forwardTransaction(address, &request, false);
    // Asked anew after forwarding: a listener that arrived meanwhile gets the completion without a
    // start event.
    if (done.isActive() && request.beats != 0) {
        done.fire(address, static_cast<uint8_t>(request.size), static_cast<uint16_t>(request.beats),
                  route.masterId, route.flags, static_cast<uint8_t>(request.operation),
                  responseOf(result, route), route.userId(), route.context,
                  static_cast<uint32_t>(request.latency - timeBefore), dataOf(request));
    }
    return result;
}

void QFXBusLogger::handleSnoopRequest(ACE::SnoopRequest* request, bool debug) {
    const bool traced = !debug || trace_debug;
    // Evaluated only when an event fires, and separately for request and response, so the response
    // event reads the request as it stands after injection.
    auto fields = [request] {
        // The first address also carries attribute bits; they are masked out of PADDR, and the
        // non-secure one is reported as a field of its own.
        return std::make_tuple(request->first & ~ACE::kSnoopAttributeBits, snoopSize(*request),
                               (request->first & ACE::kSnoopNonSecureBit) != 0, request->domain,
                               static_cast<uint8_t>(request->operation), request->triggeringOperation);
    };
    if (traced && snoop_request.isActive()) {
        std::apply([this](auto... f) { snoop_request.fire(f...); }, fields());
    }
    // Passed on whether traced or not; the response flags and data read below are taken from the
    // request after this call.
    mapper_control.connector.injectSnoopRequest(request, debug);
    if (traced && snoop_response.isActive()) {
        const uint8_t flags = request->response;
        const bool transfer = (flags & ACE::SNOOP_DATA_TRANSFER) != 0;
        // Data is shown only if the response claims a transfer and a buffer exists, cut to 128
        // bytes; otherwise one zero byte stands in.
        const loom::size_and_pointer<kMaxSnoopDataBytes> data =
            transfer && request->data != nullptr
                ? loom::size_and_pointer<kMaxSnoopDataBytes>{std::min(snoopSize(*request),
                                                                      kMaxSnoopDataBytes),
                                                             request->data}
                : loom::size_and_pointer<kMaxSnoopDataBytes>{1, &kZeroByte};
        std::apply(
            [&](auto... f) {
                snoop_response.fire(f..., transfer, (flags & ACE::SNOOP_ERROR) != 0,
                                    (flags & ACE::SNOOP_PASS_DIRTY) != 0, (flags & ACE::SNOOP_IS_SHARED) != 0,
                                    (flags & ACE::SNOOP_WAS_UNIQUE) != 0, data);
            },
            fields());
    }
}

void QFXBusLogger::accessSourcesChanged() {
    const bool active = read_access.isActive() || write_access.isActive() || read_access_start.isActive() ||
                        write_access_start.isActive();
    // Only the first listener to arrive or the last to leave goes further; a second listener
    // leaves the flag true and disturbs no routes.
    if (active == intercepting) return;
    // Set before the announcement, so a remap arriving during that call already sees the new
    // value.
    intercepting = active;
    mapper_control.connector.allBusMapChanging();
}

void QFXBusLogger::trace_access_t::activationChanged(bool) {
    if (owner != nullptr) owner->accessSourcesChanged();
}

void QFXBusLogger::trace_pre_access_t::activationChanged(bool) {
    if (owner != nullptr) owner->accessSourcesChanged();
}

}  // namespace qfx
