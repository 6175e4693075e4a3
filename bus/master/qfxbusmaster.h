// The bus master port: a master bus port that brings its own bus master.
// Once initialised, a private bus master sits behind it and a random-context
// generator of that master serves the port's read and write; the owner binds
// the port to the interconnect like any bus port. Optionally the port holds
// a DVM node that delivers arriving DVM messages to the owner.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bus/dvm/dvm_node_simple.h"
#include "bus/master/random_context_transaction_generator.h"
#include "bus/protocol/bus_ports.h"

namespace loom {
class Component;
class ComponentBase;
class ComponentTrace;
class SimulationEngine;
}  // namespace loom

namespace qfx {

class qfxbusmaster_t : public Bus {
public:
    // Receives the coherency snoops that reach the port.
    class snoop_handler_t {
    public:
        virtual ~snoop_handler_t() = default;
        virtual void aceSnoop(uint32_t portId, ACE::SnoopRequest* request) = 0;
        virtual void debugAceSnoop(uint32_t portId, ACE::SnoopRequest* request) = 0;
    };

    // Receives the DVM messages that reach the port's node; false is an error.
    class dvm_handler_t {
    public:
        virtual ~dvm_handler_t() = default;
        virtual bool handleDVMMessage(uint32_t portId, DVM::Message* message) = 0;
    };

    // The port's node, "Unknown": a message from below goes to the DVM
    // handler and no further.
    class dvm_node_t : public DVMNodeSimpleImpl {
    public:
        explicit dvm_node_t(qfxbusmaster_t& port) : DVMNodeSimpleImpl("Unknown"), port_(port) {}

        DVM::error_response_t handleDVMMessageFromDownstream(DVMNode* sender, uint32_t arc,
                                                             DVM::Message* message) override;

        // The port ids of the downstream neighbours found by the last
        // discovery; empty when none.
        std::vector<bool> downstreamPorts;

    private:
        qfxbusmaster_t& port_;
    };

    qfxbusmaster_t();
    ~qfxbusmaster_t() override;

    // Passed on to the generator, which ignores it.
    virtual void setGeneratorValue(uint32_t value);
    // The generator's read and write; the port must be initialised.
    virtual Tx_Result read(const TransactionAttributes* attributes, RequestContext* context, uint64_t address,
                           AccessDescriptor& descriptor);
    virtual Tx_Result write(const TransactionAttributes* attributes, RequestContext* context,
                            uint64_t address, AccessDescriptor& descriptor);

    // Builds the bus master "<name>[<portId>].qfxbusmaster" (under `owner`,
    // which then owns it, else owned by the port) and binds it behind the
    // port. With `snoop` the port's two snoop behaviours reach it.
    void initialise(uint32_t portId, const std::string& name, loom::Component* owner, snoop_handler_t* snoop);
    // The same with the trace interface that the DVM node's trace source
    // joins. With `withLogger` a bus logger (built with `loggerContext`, named
    // like the bus master) sits between the bus master and the port.
    void initialise(uint32_t portId, const std::string& name, loom::Component* owner,
                    loom::SimulationEngine* loggerContext, snoop_handler_t* snoop, bool withLogger,
                    loom::ComponentTrace* trace);
    // With `dvm`, the port first gets its DVM node, answering upstream
    // discovery through the port, and delivering messages to `dvm`.
    void initialise(dvm_handler_t* dvm, uint32_t portId, const std::string& name, loom::Component* owner,
                    snoop_handler_t* snoop);
    void initialise(dvm_handler_t* dvm, uint32_t portId, const std::string& name, loom::Component* owner,
                    loom::SimulationEngine* loggerContext, snoop_handler_t* snoop, bool withLogger,
                    loom::ComponentTrace* trace);

    // Finds the DVM nodes below the port and keeps their port ids in the
    // node; nothing without a node or while the behaviour is unbound.
    void discoverDownstreamDVMNodes();

    dvm_node_t* dvmNode() const { return node_.get(); }
    uint32_t portId() const { return portId_; }

    TransactionMasterControl control;  // bound to the bus master's "control"

private:
    void createDvmNode(dvm_handler_t* dvm);
    void forwardSnoop(ACE::SnoopRequest* request) { snoop_->aceSnoop(portId_, request); }
    void forwardDebugSnoop(ACE::SnoopRequest* request) { snoop_->debugAceSnoop(portId_, request); }

    std::unique_ptr<RandomContextTransactionGenerator> generator_;
    uint32_t portId_ = 0;
    snoop_handler_t* snoop_ = nullptr;
    dvm_handler_t* dvm_ = nullptr;
    std::unique_ptr<dvm_node_t> node_;
    std::unique_ptr<loom::ComponentBase> busMaster_;  // only without an owner
    std::unique_ptr<loom::ComponentBase> logger_;     // only without an owner
    std::unique_ptr<Bus> loggerPort_;
};

}  // namespace qfx
