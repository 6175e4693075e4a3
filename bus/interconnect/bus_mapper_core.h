// The body of every bus mapper: N upstream (slave) ports, M downstream
// (master) ports, and an owner that decides through the "control" port where
// each new route goes. The mapper also carries bus-map changes upstream,
// takes part in the DVM node network and in resets. All behaviour lives
// here, compiled once; QFXBusMapper<N,M> (bus_mapper.h) only adds the slave
// port and adapter arrays, which it hands over as (pointer, count) ranges.
// The master ports are made on first use: a master port that nobody asked
// for by name is one that nobody bound, and a call through it would find
// every behaviour unbound.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bus/dvm/dvm_node.h"
#include "bus/interconnect/bus_mapper_control.h"
#include "bus/interconnect/channel_handler_base.h"
#include "bus/interconnect/remap_decision_group.h"
#include "bus/master/legacy_transaction_adapter.h"
#include "bus/protocol/bus_ports.h"
#include "bus/protocol/lazy_port_array.h"
#include "bus/records/dvm_node_record.h"
#include "bus/topology/bus_node.h"
#include "debug/core/params.h"
#include "debug/core/trace_stub_maker.h"
#include "framework/component/component.h"
#include "framework/protocol/signal_port.h"
#include "framework/trace/trace_source.h"

namespace qfx {

// How a mapper treats DVM messages and snoop requests in one direction.
enum MapperHandling : int32_t {
    kHandlingUnknown = 0,  // the parameter's text was not recognised
    kHandlingForward = 1,
    kHandlingTerminate = 2,
    kHandlingHandle = 3,
};

// How a mapper passes on bus-map changes of its master ports.
enum MapperBusMapChangeHandling : int32_t {
    kBusMapChangeUnknown = 0,
    kBusMapChangeForward = 1,
    kBusMapChangeUseDecisionGroup = 2,
};

// The transaction adapter of one slave port, made when the mapper binds the
// port (its constructor runs before the port is known).
class BusMapperSlaveAdapter {
public:
    BusMapperSlaveAdapter();
    ~BusMapperSlaveAdapter();
    BusMapperSlaveAdapter(const BusMapperSlaveAdapter&) = delete;
    BusMapperSlaveAdapter& operator=(const BusMapperSlaveAdapter&) = delete;

    // Makes the adapter and binds the port's four transaction behaviours.
    void attach(Bus& port, const std::string& instanceName, loom::Component& owner);

private:
    std::optional<LegacyTransactionAdapter> adapter_;
};

// DVMNode under the names the mapper gives its operations where they would
// clash with loom::Component's.
class BusMapperDVMNode : public DVMNode {
public:
    const std::string& getName() const final { return getDVMNodeName(); }
    void dump(std::ostream& os, const std::string& indent) final { printDVMNodes(os, indent); }

    // The mapper's hierarchical name, cached on first use.
    virtual const std::string& getDVMNodeName() const = 0;
    virtual void printDVMNodes(std::ostream& os, const std::string& indent) = 0;
};

class BusMapperCore : public loom::Component, public BusMapperDVMNode, public ChannelHandlerBase::Observer {
public:
    // The DVM nodes that one discovery run reached in one direction.
    class dvm_node_collection_t : public DVM::UpstreamVisitor, public DVM::DownstreamVisitor {
    public:
        // Records {owner, node, arc, top of arcStack}; a record of the same
        // port, canonical node and arc makes it a duplicate.
        void visit(DVMNode* node, uint32_t arc) override;
        // The owner's DVM node name.
        const std::string& getName() const override;
        // One line per record after `indent`; "uninitialised" first while
        // no discovery run filled the collection.
        void printNodes(std::ostream& os, const std::string& indent) const;

        DVMNode* owner = nullptr;
        std::vector<uint32_t> arcStack;  // only the top entry is read
        bool initialised = false;
        std::vector<DVMNodeRecord> records;
    };

    // "ArchMsg.Warning.BusDeadlockDetected": which resets happened while a
    // transaction of the mapper's routes was under way.
    class bus_deadlock_trace_t : public trace_source_t<void(bool, bool, bool)> {
    public:
        void describeFields() override;
    };

    // "ArchMsg.Error.BusActiveDuringReset": a transaction reached a slave
    // port while the reset input was asserted.
    class bus_active_during_reset_t : public trace_source_t<void()> {
    public:
        void describeFields() override;
    };

    // The slave ports and adapters that the instance holds by value.
    struct PortArrays {
        Bus* slavePorts;
        BusMapperSlaveAdapter* slaveAdapters;
        uint32_t slaveCount;
    };

    using loom::Component::getName;

    // bus_mapper_core.cpp: construction and destruction.
    ~BusMapperCore() override;

    uint32_t slavePortCount() const { return slave_port_count; }
    uint32_t masterPortCount() const { return master_ports.size(); }
    Bus& slavePort(uint32_t index) { return slave_ports[index]; }
    // Makes the master port (and every lower one) if it was not made.
    Bus& masterPort(uint32_t index) { return master_ports.make(index); }
    // Answers the master ports first, making the one asked for.
    loom::Port* lookupPort(const std::string& name) override;

    // bus_mapper_core.cpp: DVMNode operations of the mapper's own.
    PortRef* getPortRef(uint32_t portIndex) override;
    const std::string& getDVMNodeName() const override;

    // bus_mapper_core.cpp: the control behaviours of the node queries and
    // snoop injection.
    bool getDVMNodesCanSendTo(std::vector<DVMNodeRecord>& upstream, std::vector<DVMNodeRecord>& downstream);
    void* getMyArcIdentifier();
    // Sends `request` upstream from slave port 0.
    void injectSnoopRequest(ACE::SnoopRequest* request, bool debug);
    // An index of N or more sends nothing and reports an error.
    void injectSnoopRequestOnUpstreamPort(unsigned int slavePort, ACE::SnoopRequest* request, bool debug);

    // bus_mapper_forward.cpp: the slave ports' request entries (bound with
    // the slave port index as call id); reads first answer a waiting bus
    // discovery step.
    Tx_Result doReadAccess(uint32_t slavePort, DownstreamRequest<AccessRead>* request);
    Tx_Result doWriteAccess(uint32_t slavePort, DownstreamRequest<AccessWrite>* request);
    Tx_Result forwardRead(uint32_t slavePort, DownstreamRequest<AccessRead>* request);
    Tx_Result forwardWrite(uint32_t slavePort, DownstreamRequest<AccessWrite>* request);

    // bus_mapper_events.cpp: bus-map changes (master ports bound with their
    // index as call id, which plays no part) and the owner's requests.
    void busMapChanged(uint32_t masterPort, unsigned long base, unsigned long size);
    void allBusMapChanging();
    // An index of N or more does nothing.
    void sendAllBusMapChangingToUpstreamPort(unsigned int slavePort);

    // bus_mapper_events.cpp: resets. The reset input asserts at 0.
    void setResetLevel(loom::SignalState state);
    // The owner's reset pulse.
    void resetFromOwner();

    // bus_mapper_events.cpp: DVM discovery and messages.
    void discoverDVMNodes();
    // The mapper's own node reached by a discovery; only bound in the
    // "handle" mode of that direction (any other mode aborts).
    void registerWithDownstreamVisitor(DVM::DownstreamVisitor* visitor, uint32_t arc) override;
    void registerWithUpstreamVisitor(DVM::UpstreamVisitor* visitor, uint32_t arc) override;
    // Runs discoverDVMNodes.
    void reset() override;
    // To the owner's handleUpstreamDVMMessageFromDownstream /
    // handleDownstreamDVMMessageFromUpstream with (arc, canonical sender,
    // message).
    DVM::error_response_t handleDVMMessageFromDownstream(DVMNode* sender, uint32_t arc,
                                                         DVM::Message* message) override;
    DVM::error_response_t handleDVMMessageFromUpstream(DVMNode* sender, uint32_t arc,
                                                       DVM::Message* message) override;
    // A transaction of a route through this mapper saw resets: fires
    // bus_deadlock_trace.
    void handlerResetCountersChanged(bool intermediary, bool interconnect, bool slave) override;

    // bus_mapper_checks.cpp: the configuration check that ends every DVM
    // discovery run, and the state dump.
    void checkDVMHandlingBindings();
    void printDVMNodes(std::ostream& os, const std::string& indent) override;

    // The state the Parts name. Codes are MapperHandling /
    // MapperBusMapChangeHandling values, fixed at construction.
    MapperBusNode bus_node;
    QFXBusMapperControl control;
    loom::Signal reset_port;
    RemapDecisionGroup decision_group;
    // Shared by every mapper: the first ends every access with ABORT, the
    // second completes every access and reads zeros.
    Bus& abort_route;
    Bus& ignore_route;
    bool translated_since_map_change = false;
    int32_t dvm_from_upstream = kHandlingUnknown;
    int32_t dvm_from_downstream = kHandlingUnknown;
    mutable std::string node_name;
    std::vector<std::unique_ptr<PortRef>> port_refs;
    dvm_node_collection_t upstream_dvm_nodes;
    dvm_node_collection_t downstream_dvm_nodes;
    int32_t upstream_snoop_handling = kHandlingUnknown;
    int32_t upstream_busmapchanged_handling = kBusMapChangeUnknown;
    bool in_reset = false;
    bus_deadlock_trace_t bus_deadlock_trace;
    bus_active_during_reset_t bus_active_during_reset;
    std::unique_ptr<glr::TraceStubHandle> debug_interface;  // only with a simulation context
    bool bus_seen_active = false;
    bool reset_seen = false;

protected:
    // bus_mapper_core.cpp. The instance constructs the core, then its
    // arrays, then hands them to construct; its destructor calls
    // destroyBeforePorts before the arrays go.
    BusMapperCore(const std::string& instanceName, loom::SimulationEngine* context, uint32_t masterCount);
    void construct(const PortArrays& ports, const loom::Params& params);
    void destroyBeforePorts();
    // Port discovery: every master port, made.
    void makeEveryPort() override { master_ports.makeAll(); }

private:
    // bus_mapper_core.cpp.
    void readParameters(const loom::Params& params);
    void bindSlavePorts();
    // The control behaviours of the routing side, once.
    void bindMasterControl();
    void bindControl();
    // Binds a master port as it is made.
    void bindMasterPort(Bus& master, uint32_t index);
    void bindPassThrough(uint32_t mask, Bus& master);
    // A master port that stays unbound: what a master port nobody made
    // would answer to the bus discovery. Made on first use.
    Bus& unconnectedMasterPort();
    uint32_t passThroughMask() const;
    // "$control" reset: runs discoverDVMNodes.
    void componentReset(int);
    // Snoop requests of any master port, to the owner.
    void forwardSnoopToOwner(ACE::SnoopRequest* request);
    void forwardDebugSnoopToOwner(ACE::SnoopRequest* request);

    // bus_mapper_checks.cpp: names, describes and lists both trace sources.
    void registerTraceSources();

    // bus_mapper_forward.cpp.
    template <typename Access>
    Tx_Result forwardAccess(uint32_t slavePort, DownstreamRequest<Access>* request);
    void answerBusDiscovery();

    // bus_mapper_events.cpp.
    void announceBusMapChange(uint64_t base, uint64_t size);
    // The fatal message when the first reset activity follows transactions.
    void checkFirstReset();
    void resetRoutes();

    Bus* slave_ports = nullptr;
    BusMapperSlaveAdapter* slave_port_adapters = nullptr;
    uint32_t slave_port_count = 0;
    LazyPortArray<Bus, loom::Component> master_ports;
    std::unique_ptr<Bus> unconnected_master_port;
};

}  // namespace qfx
