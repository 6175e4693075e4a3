// The bus mapper's construction: its parameters and their report, every
// behaviour binding, the pass-through bindings, the control behaviours of
// node queries and snoop injection, and its destruction.
#include <cstddef>
#include <string>

#include "bus/interconnect/bus_mapper_core.h"
#include "bus/interconnect/single_value_slave.h"
#include "debug/core/release_version.h"
#include "framework/component/message_severity.h"
#include "framework/connect/behaviour_binding.h"

namespace qfx {

namespace {

// The response codes of the two slaves that end routes.
constexpr uint32_t kAbortResponse = 1;
constexpr uint32_t kIgnoreResponse = 0;

const char kMapperTypeName[] = "QFXBusMapper";

// The routes where every mapper ends the accesses it aborts or ignores. Their
// slaves answer alike for every mapper and keep nothing of a call, so one
// pair serves all mappers; it lives as long as the process.
struct EndRoutes {
    // The member initialisers below run before this body, so both slaves exist by the time the
    // routes are connected to them.
    EndRoutes() {
        abortRoute.connectTo(abortSlave);
        ignoreRoute.connectTo(ignoreSlave);
    }

    Bus* abortSlave = createSingleValueSlave(MapperPortState(kAbortResponse));
    Bus* ignoreSlave = createSingleValueSlave(MapperPortState(kIgnoreResponse));
    Bus abortRoute;
    Bus ignoreRoute;
};

// The pair is made on the first call and is not deleted, so the references that mappers keep in
// abort_route and ignore_route stay valid even for a mapper destroyed during process exit.
EndRoutes& endRoutes() {
    static EndRoutes* const routes = new EndRoutes;
    return *routes;
}

// A parameter's accepted texts and their codes.
struct HandlingText {
    const char* text;
    int32_t code;
};

// kHandlingUnknown has no text here; readParameters arrives at it when no entry matches.
constexpr HandlingText kHandlingTexts[] = {
    {"forward", kHandlingForward},
    {"terminate", kHandlingTerminate},
    {"handle", kHandlingHandle},
};

constexpr HandlingText kBusMapChangeTexts[] = {
    {"forward", kBusMapChangeForward},
    {"use_remapdecisiongroup", kBusMapChangeUseDecisionGroup},
};

// The four parameters in the order they are read and reported.
struct MapperParameter {
    const char* name;
    // A pointer to member lets one loop in readParameters store each code in its own field.
    int32_t BusMapperCore::*member;
    const HandlingText* texts;
    std::size_t textCount;
    // Code 1 (forward) is reported too in a mapper with several slave ports.
    bool forwardNeedsOneSlavePort;
};

// The row order is tied to the index constants below, which readParameters uses to pick the help
// text for a rejected row; move a row and its constant together.
const MapperParameter kMapperParameters[] = {
    {"handling_of_dvm_messages_from_upstream", &BusMapperCore::dvm_from_upstream, kHandlingTexts,
     std::size(kHandlingTexts), true},
    {"handling_of_dvm_messages_from_downstream", &BusMapperCore::dvm_from_downstream, kHandlingTexts,
     std::size(kHandlingTexts), true},
    {"handling_of_upstream_snoop_requests", &BusMapperCore::upstream_snoop_handling, kHandlingTexts,
     std::size(kHandlingTexts), true},
    {"handling_of_upstream_busmapchanged", &BusMapperCore::upstream_busmapchanged_handling,
     kBusMapChangeTexts, std::size(kBusMapChangeTexts), false},
};
constexpr std::size_t kUpstreamDVM = 0;
constexpr std::size_t kDownstreamDVM = 1;
constexpr std::size_t kSnoops = 2;
constexpr std::size_t kBusMapChanges = 3;

const char kDVMAllowedValues[] =
    "Allowed values are:-\n"
    "    'terminate' -- terminate all DVM messages in the specified direction\n"
    "    'handle'    -- call the handleUpstreamDVMMessage/handleDownstreamDVMMessage behaviours\n"
    "                   on the QFXBusMapper control port.\n";
const char kDVMForwardValue[] =
    "    'forward'   -- forward all DVM messages in the specified direction across the QFXBusMapper\n";
const char kSnoopAllowedValues[] =
    "Allowed values are:-\n"
    "    'terminate' -- terminate all snoop requests\n";
const char kSnoopForwardValue[] = "    'forward'   -- forward all snoop requests\n";
const char kBusMapChangeAllowedValues[] =
    "Allowed values are:-\n"
    "    'forward'                  -- forward all busmapchanged events upstream\n"
    "    'use_remapdecisiongroup'   -- breaks the recursion in propagating busmapchanged events upstream in "
    "rare\n"
    "                                  topologies with loops and uses a remapdecisiongroup to safely "
    "propagate "
    "the\n"
    "                                  event upstream.\n";

// Also used for a recognised "forward" that a mapper with several slave ports cannot accept, so
// the quoted text may be a valid word elsewhere.
std::string unknownValueLine(const char* parameter, const std::string& text) {
    return std::string("Parameter '") + parameter + "' is an unknown value '" + text + "'\n";
}

// Behaviours that a mapper only passes on, by their bit in the pass-through
// mask, in binding order.
struct PassThroughBehaviour {
    uint32_t bit;
    // Picks the same named connector from whichever port it is given, so one entry serves both the
    // slave and the master end of a binding.
    loom::DirectedConnectorBase& (*select)(Bus& port);
};

// The lambda captures nothing, which is what lets it convert to the plain function pointer in
// select.
#define ZRK_PASS_THROUGH(bit, name)                                                                \
    {                                                                                              \
        1u << (bit), [](Bus& port) -> loom::DirectedConnectorBase& { return port.connector.name; } \
    }
// bindPassThrough walks this list from top to bottom, so the position of an entry, not its bit
// number, sets the binding order: bit 8 comes before bit 7.
const PassThroughBehaviour kPassThroughBehaviours[] = {
    ZRK_PASS_THROUGH(0, read),
    ZRK_PASS_THROUGH(1, write),
    ZRK_PASS_THROUGH(2, debugRead),
    ZRK_PASS_THROUGH(3, debugWrite),
    ZRK_PASS_THROUGH(8, discoverDownstreamChildDVMNodes),
    ZRK_PASS_THROUGH(7, busMapChanged),
    ZRK_PASS_THROUGH(9, discoverUpstreamParentDVMNodes),
    ZRK_PASS_THROUGH(10, aceSnoopRequest),
    ZRK_PASS_THROUGH(11, debugACESnoopRequest),
    ZRK_PASS_THROUGH(12, doReadAccess),
    ZRK_PASS_THROUGH(13, doWriteAccess),
};
#undef ZRK_PASS_THROUGH

// These masks must agree with the bit numbers in the list above: 0x100 is bit 8
// (discoverDownstreamChildDVMNodes), 0x200 is bit 9 (discoverUpstreamParentDVMNodes), and 0xC00 is
// bits 10 and 11, the normal and the debug snoop request.
constexpr uint32_t kPassDownstreamDVM = 0x100;
constexpr uint32_t kPassUpstreamDVM = 0x200;
constexpr uint32_t kPassSnoops = 0xC00;

// Publishes `count` ports under `name`, with an index unless there is one.
void publishPorts(loom::Component& mapper, const char* name, Bus* ports, uint32_t count) {
    // The published name depends on the count: a mapper with one slave port offers the bare name,
    // one with three offers the name with indices 0 to 2.
    if (count == 1) {
        mapper.publishPeerPort(name, &ports[0]);
        return;
    }
    for (uint32_t index = 0; index < count; ++index)
        mapper.publishPeerPortIndexed(name, &ports[index], index);
}

}  // namespace

BusMapperSlaveAdapter::BusMapperSlaveAdapter() = default;

BusMapperSlaveAdapter::~BusMapperSlaveAdapter() = default;

// The adapter must be built before its behaviours can be bound. A second call would destroy the
// earlier adapter first, because emplace replaces the held value.
void BusMapperSlaveAdapter::attach(Bus& port, const std::string& instanceName, loom::Component& owner) {
    adapter_.emplace(port, instanceName, owner);
    adapter_->bindBehaviours();
}

// The callback given to master_ports runs when a master port is made, not here. It reads the
// handling codes and slave_ports[0], so no master port may be made before construct has set the
// slave arrays and read the parameters.
BusMapperCore::BusMapperCore(const std::string& instanceName, loom::SimulationEngine* context,
                             uint32_t masterCount)
    : loom::Component(instanceName, context),
      abort_route(endRoutes().abortRoute),
      ignore_route(endRoutes().ignoreRoute),
      master_ports(*this, "qfxbus_m", masterCount, ZRK_QFX_BUS_PROTOCOL_NAME,
                   [this](Bus& port, uint32_t index) { bindMasterPort(port, index); }) {}

BusMapperCore::~BusMapperCore() = default;

// Runs from the instance's constructor body, when the arrays it points to already exist. The order
// matters: the array pointers come first because the later steps index them, and readParameters
// comes before bindMasterControl, which tests dvm_from_upstream.
void BusMapperCore::construct(const PortArrays& ports, const loom::Params& params) {
    slave_ports = ports.slavePorts;
    slave_port_adapters = ports.slaveAdapters;
    slave_port_count = ports.slaveCount;

    for (uint32_t i = 0; i < slave_port_count; ++i)
        slave_port_adapters[i].attach(slave_ports[i], getName(), *this);
    // The collections need the mapper's DVMNode side, for its name and for the records they make.
    upstream_dvm_nodes.owner = this;
    downstream_dvm_nodes.owner = this;

    publishPorts(*this, "qfxbus_s", slave_ports, slave_port_count);
    publishPeerPort("control", &control);
    publishPeerPort("reset", &reset_port);

    bindSlavePorts();
    bindControl();
    readParameters(params);
    bindMasterControl();

    bus_seen_active = false;
    reset_seen = false;
    translated_since_map_change = false;

    // Everything a mapper needs for routing is bound by now; without a simulation context only the
    // trace interface is left out.
    if (simulationContext() == nullptr) return;
    debug_interface =
        glr::makeTraceStub(getName(), simulationContext(), *this, kMapperTypeName, loom::kReleaseVersionText);
    // The stub maker's result is tested because registerTraceSources dereferences it.
    if (debug_interface) registerTraceSources();
}

// Called from the instance's destructor body, so it runs while the slave port arrays are still
// alive. Discovery behaviours were bound to the PortRefs freed here, so no discovery call may
// reach the ports afterwards.
void BusMapperCore::destroyBeforePorts() {
    port_refs.clear();
    debug_interface.reset();
}

// The loop index is bound in as the first argument, which is how one method serves each slave
// port: a read arriving at slave port 2 becomes doReadAccess(2, request).
void BusMapperCore::bindSlavePorts() {
    for (uint32_t i = 0; i < slave_port_count; ++i) {
        auto& connector = slave_ports[i].connector.doReadAccess;
        connector.addBindingAdapter(connector.adapter<&BusMapperCore::doReadAccess>(this, i));
    }
    for (uint32_t i = 0; i < slave_port_count; ++i) {
        auto& connector = slave_ports[i].connector.doWriteAccess;
        connector.addBindingAdapter(connector.adapter<&BusMapperCore::doWriteAccess>(this, i));
    }
}

void BusMapperCore::bindControl() {
    auto& c = control.connector;
    loom::bindBehaviour<&BusMapperCore::allBusMapChanging>(c.allBusMapChanging, this);
    loom::bindBehaviour<&BusMapperCore::sendAllBusMapChangingToUpstreamPort>(
        c.sendAllBusMapChangingToUpstreamPort, this);
    // The owner's reset goes to resetFromOwner, not to reset(), which is the DVMNode operation and
    // only runs discovery.
    loom::bindBehaviour<&BusMapperCore::resetFromOwner>(c.reset, this);
    loom::bindBehaviour<&BusMapperCore::setResetLevel>(reset_port.connector.setValue, this);
    // controlPort() is the component's own "$control" port, a different port from the control
    // member bound above.
    loom::bindBehaviour<&BusMapperCore::componentReset>(controlPort().connector.reset, this);
}

// Works in two passes: the first turns each parameter into a code and notes the rejected ones, the
// second builds a single report, so a user sees every bad parameter in one fatal message.
void BusMapperCore::readParameters(const loom::Params& params) {
    const bool severalSlavePorts = slave_port_count > 1;
    std::string given[std::size(kMapperParameters)];
    bool rejected[std::size(kMapperParameters)] = {};
    for (std::size_t p = 0; p < std::size(kMapperParameters); ++p) {
        const MapperParameter& parameter = kMapperParameters[p];
        // A parameter that is not given counts as "forward". In a mapper with several slave ports
        // the first three parameters must therefore be given, since their default is rejected
        // below.
        int32_t code = kHandlingForward;
        const auto entry = params.find(parameter.name);
        if (entry != params.end()) {
            given[p] = entry->second;
            // A given text starts as unknown and must match a table entry exactly, including case,
            // to get another code.
            code = kHandlingUnknown;
            for (std::size_t t = 0; t < parameter.textCount; ++t)
                if (given[p] == parameter.texts[t].text) code = parameter.texts[t].code;
        }
        this->*parameter.member = code;
        // Pass-through binds slave port 0 only, so "forward" has no meaning for several slave
        // ports. With three slave ports, "forward" is rejected for DVM messages and snoops and
        // "terminate" is accepted; for bus-map changes "forward" is accepted too, as that row's
        // flag is false.
        rejected[p] = code == kHandlingUnknown ||
                      (code == kHandlingForward && severalSlavePorts && parameter.forwardNeedsOneSlavePort);
    }

    std::string report;
    for (std::size_t p : {kUpstreamDVM, kDownstreamDVM})
        if (rejected[p]) report += unknownValueLine(kMapperParameters[p].name, given[p]);
    // The two DVM parameters share one list of allowed values, printed once after the lines for
    // either or both.
    if (rejected[kUpstreamDVM] || rejected[kDownstreamDVM]) {
        report += kDVMAllowedValues;
        // "forward" is offered only where it would be accepted.
        if (!severalSlavePorts) report += kDVMForwardValue;
    }
    if (rejected[kSnoops]) {
        report += unknownValueLine(kMapperParameters[kSnoops].name, given[kSnoops]);
        report += kSnoopAllowedValues;
        if (!severalSlavePorts) report += kSnoopForwardValue;
    }
    if (rejected[kBusMapChanges]) {
        report += unknownValueLine(kMapperParameters[kBusMapChanges].name, given[kBusMapChanges]);
        report += kBusMapChangeAllowedValues;
    }
    if (!report.empty()) sendMessage(report, loom::kSeverityFatal);
}

// Only "forward" sets bits; "terminate", "handle" and an unknown code leave the behaviour out of
// the pass-through. With the three settings on "forward" the mask is 0x100 | 0x200 | 0xC00 =
// 0xF00.
uint32_t BusMapperCore::passThroughMask() const {
    uint32_t mask = 0;
    if (dvm_from_upstream == kHandlingForward) mask |= kPassDownstreamDVM;
    if (dvm_from_downstream == kHandlingForward) mask |= kPassUpstreamDVM;
    if (upstream_snoop_handling == kHandlingForward) mask |= kPassSnoops;
    return mask;
}

// Joins slave port 0 directly to the given master port for each behaviour in the mask, so such
// calls do not enter the mapper's own methods. A mask of 0x300 joins the two discovery behaviours
// and nothing else; a mask of 0 binds nothing.
void BusMapperCore::bindPassThrough(uint32_t mask, Bus& master) {
    for (const PassThroughBehaviour& behaviour : kPassThroughBehaviours)
        if ((mask & behaviour.bit) != 0) behaviour.select(slave_ports[0]).bindTo(&behaviour.select(master));
}

// Binds what exists once per mapper, while bindMasterPort does the work for each master port. It
// needs the parsed dvm_from_upstream, as only "handle" puts the mapper's own node behind the
// downstream discovery.
void BusMapperCore::bindMasterControl() {
    if (dvm_from_upstream == kHandlingHandle)
        loom::bindBehaviour<&PortRef::discoverDownstreamChildDVMNodes>(
            slave_ports[0].connector.discoverDownstreamChildDVMNodes, getPortRef(0));
    auto& c = control.connector;
    loom::bindBehaviour<&BusMapperCore::getDVMNodesCanSendTo>(c.getDVMNodesCanSendTo, this);
    loom::bindBehaviour<&BusMapperCore::getMyArcIdentifier>(c.getMyArcIdentifier, this);
    loom::bindBehaviour<&BusMapperCore::printDVMNodes>(c.printDVMNodes, this);
    loom::bindBehaviour<&BusMapperCore::injectSnoopRequest>(c.injectSnoopRequest, this);
    loom::bindBehaviour<&BusMapperCore::injectSnoopRequestOnUpstreamPort>(c.injectSnoopRequestOnUpstreamPort,
                                                                          this);
}

// The handling codes decide what is bound here, and they are read when the port is made, so
// changing a code later would not alter ports already made. The index goes into the PortRef and
// the busMapChanged call, so the mapper can tell its master ports apart.
void BusMapperCore::bindMasterPort(Bus& master, uint32_t index) {
    auto& port = master.connector;
    if (dvm_from_downstream == kHandlingHandle)
        loom::bindBehaviour<&PortRef::discoverUpstreamParentDVMNodes>(port.discoverUpstreamParentDVMNodes,
                                                                      getPortRef(index));
    // Both known modes bind the same entry; an unknown code leaves busMapChanged unbound.
    if (upstream_busmapchanged_handling == kBusMapChangeForward ||
        upstream_busmapchanged_handling == kBusMapChangeUseDecisionGroup)
        port.busMapChanged.addBindingAdapter(
            port.busMapChanged.adapter<&BusMapperCore::busMapChanged>(this, index));
    bindPassThrough(passThroughMask(), master);
    // The snoop bits are in the mask only for "forward", so in "handle" mode the two snoop
    // behaviours are still free to be bound to the owner's path here.
    if (upstream_snoop_handling != kHandlingHandle) return;
    loom::bindBehaviour<&BusMapperCore::forwardSnoopToOwner>(port.aceSnoopRequest, this);
    loom::bindBehaviour<&BusMapperCore::forwardDebugSnoopToOwner>(port.debugACESnoopRequest, this);
}

// The port gets the same bindings as a real master port, so it answers under the same settings.
// Its index is master_ports.size(), which, counting from zero, belongs to no port in the array.
Bus& BusMapperCore::unconnectedMasterPort() {
    if (!unconnected_master_port) {
        unconnected_master_port = std::make_unique<Bus>();
        bindMasterPort(*unconnected_master_port, master_ports.size());
    }
    return *unconnected_master_port;
}

// A name that is not a master port, such as "control" or "reset", gives null in the first lookup
// and goes on to the base class.
loom::Port* BusMapperCore::lookupPort(const std::string& name) {
    if (Bus* port = master_ports.lookup(name)) return port;
    return loom::Component::lookupPort(name);
}

void BusMapperCore::componentReset(int) {
    discoverDVMNodes();
}

// Each call makes a new PortRef, even for an index used before. The mapper owns it until
// destroyBeforePorts, and because the vector holds pointers, the returned address stays valid when
// the vector grows.
PortRef* BusMapperCore::getPortRef(uint32_t portIndex) {
    port_refs.push_back(std::make_unique<PortRef>(this, portIndex));
    return port_refs.back().get();
}

// The name is kept in a member because callers receive a reference. It is not refreshed, so a
// hierarchical name that changes after the first call is not picked up.
const std::string& BusMapperCore::getDVMNodeName() const {
    if (node_name.empty()) node_name = getHierarchicalName();
    return node_name;
}

// Both directions must have been filled by discovery. On false the caller's vectors are left
// untouched; on true their earlier contents are replaced by copies, so later discovery runs do not
// alter them.
bool BusMapperCore::getDVMNodesCanSendTo(std::vector<DVMNodeRecord>& upstream,
                                         std::vector<DVMNodeRecord>& downstream) {
    if (!upstream_dvm_nodes.initialised || !downstream_dvm_nodes.initialised) return false;
    upstream = upstream_dvm_nodes.records;
    downstream = downstream_dvm_nodes.records;
    return true;
}

// The cast comes before the conversion to void* because the mapper has several base classes and
// its DVMNode part may lie at another address than the object itself. Code that turns the result
// back into a pointer must use DVMNode*.
void* BusMapperCore::getMyArcIdentifier() {
    return static_cast<DVMNode*>(this);
}

void BusMapperCore::injectSnoopRequest(ACE::SnoopRequest* request, bool debug) {
    injectSnoopRequestOnUpstreamPort(0, request, debug);
}

void BusMapperCore::injectSnoopRequestOnUpstreamPort(unsigned int slavePort, ACE::SnoopRequest* request,
                                                     bool debug) {
    // Valid indices are 0 to slave_port_count - 1: with three slave ports, 2 is sent and 3 is
    // reported and dropped. The test must come before slave_ports is indexed.
    if (slavePort >= slave_port_count) {
        sendMessage(getHierarchicalName() + ": injectSnoopRequestOnUpstreamPort: slave port index " +
                        std::to_string(slavePort) + " is out of range (" + std::to_string(slave_port_count) +
                        " slave ports); the snoop request is dropped",
                    loom::kSeverityError);
        return;
    }
    auto& port = slave_ports[slavePort].connector;
    // The flag selects one of two separate behaviours; the request itself is passed on unchanged.
    if (debug)
        port.debugACESnoopRequest(request);
    else
        port.aceSnoopRequest(request);
}

// The owner has one method for both kinds of snoop, so the bool tells it which one arrived. Its
// arguments match injectSnoopRequest, so an owner can hand the same pair back to send the request
// upstream. The master port's index is not passed on.
void BusMapperCore::forwardSnoopToOwner(ACE::SnoopRequest* request) {
    control.connector.handleSnoopRequest(request, false);
}

void BusMapperCore::forwardDebugSnoopToOwner(ACE::SnoopRequest* request) {
    control.connector.handleSnoopRequest(request, true);
}

}  // namespace qfx
