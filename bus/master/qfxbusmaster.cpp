/*
 * Sets up a bus port with a bus master of its own and passes the port's reads and writes to a
 * generator obtained from that master. The longest common `initialise` creates the components,
 * settles who owns them, connects them behind the port and then fetches the generator, so reads
 * and writes must wait until it has run. The forms taking a DVM handler create the node first, and
 * that node hands arriving messages to the handler. `discoverDownstreamDVMNodes` stores the port
 * mask it finds in the same node.
 */
#include "bus/master/qfxbusmaster.h"

#include <algorithm>
#include <iostream>
#include <sstream>

#include "bus/master/bus_logger_factory.h"
#include "bus/master/bus_master_factory.h"
#include "bus/protocol/subcomponent_name.h"
#include "framework/component/component.h"
#include "framework/connect/behaviour_binding.h"

namespace qfx {

namespace {

// Handed to the generator once it exists; the generator ignores it.
constexpr uint32_t kGeneratorSetupValue = 1000;
// The port index whose handle answers upstream discovery through the port.
constexpr uint32_t kUpstreamPortIndex = 0xFFFFFFFFu;

}  // namespace

DVM::error_response_t qfxbusmaster_t::dvm_node_t::handleDVMMessageFromDownstream(DVMNode*, uint32_t,
                                                                                 DVM::Message* message) {
    // `dvm_` needs no null check here: `createDvmNode` sets it before it makes the node.
    return port_.dvm_->handleDVMMessage(port_.portId_, message) ? DVM::RESPONSE_OK : DVM::RESPONSE_ERROR;
}

qfxbusmaster_t::qfxbusmaster_t() : Bus(false) {}

qfxbusmaster_t::~qfxbusmaster_t() {
    // The generator came from the bus master, so it goes first; implicit member destruction runs
    // in reverse order of declaration and would destroy it after the master. With an owner,
    // `busMaster_` and `logger_` are empty and their resets do nothing.
    generator_.reset();
    node_.reset();
    busMaster_.reset();
    logger_.reset();
    loggerPort_.reset();
    // The snoop bindings point at this port and were made under the same condition, a non-null
    // snoop handler.
    if (snoop_ == nullptr) return;
    connector.aceSnoopRequest.removeBehaviourBinding(
        decltype(connector.aceSnoopRequest)::binding<&qfxbusmaster_t::forwardSnoop>(this));
    connector.debugACESnoopRequest.removeBehaviourBinding(
        decltype(connector.debugACESnoopRequest)::binding<&qfxbusmaster_t::forwardDebugSnoop>(this));
}

void qfxbusmaster_t::setGeneratorValue(uint32_t value) {
    generator_->setGeneratorValue(value);
}

Tx_Result qfxbusmaster_t::read(const TransactionAttributes* attributes, RequestContext* context,
                               uint64_t address, AccessDescriptor& descriptor) {
    return generator_->read(attributes, context, address, descriptor);
}

Tx_Result qfxbusmaster_t::write(const TransactionAttributes* attributes, RequestContext* context,
                                uint64_t address, AccessDescriptor& descriptor) {
    return generator_->write(attributes, context, address, descriptor);
}

void qfxbusmaster_t::initialise(uint32_t portId, const std::string& name, loom::Component* owner,
                                snoop_handler_t* snoop) {
    initialise(portId, name, owner, nullptr, snoop, false, nullptr);
}

void qfxbusmaster_t::initialise(uint32_t portId, const std::string& name, loom::Component* owner,
                                loom::SimulationEngine* loggerContext, snoop_handler_t* snoop,
                                bool withLogger, loom::ComponentTrace* trace) {
    portId_ = portId;
    snoop_ = snoop;
    // Name "cpu" and port 2 give "cpu[2].qfxbusmaster".
    const std::string text = name + "[" + std::to_string(portId) + "].qfxbusmaster";

    const std::string childName = owner != nullptr ? makeSubcomponentName(*owner, text) : text;
    loom::ComponentFactory* factory = createBusMasterFactory();
    loom::ComponentBase* master = factory->instantiate(childName, nullptr, {});
    factory->release();
    loom::ComponentBase* logger = nullptr;
    if (withLogger) {
        QFXBusLoggerFactory* loggerFactory = createQFXBusLoggerFactory();
        logger = loggerFactory->instantiate(childName, loggerContext, {});
        loggerFactory->release();
    }
    // The components have a single owner: if `owner` takes them as children, the unique pointers
    // stay empty, which avoids a second delete.
    if (owner != nullptr) {
        owner->addChildComponent(master);
        if (logger != nullptr) owner->addChildComponent(logger);
    } else {
        busMaster_.reset(master);
        logger_.reset(logger);
    }

    // Has to precede the generator's creation, which goes through `control.connector`.
    control.connectTo(master->findPort("control"));
    if (logger != nullptr) {
        loggerPort_ = std::make_unique<Bus>(false);
        loggerPort_->connectTo(logger->findPort("qfxbus_s"));
        master->findPort("qfxbus_m")->connectTo(logger->findPort("qfxbus_s"));
        logger->findPort("qfxbus_m")->connectTo(this);
    } else {
        master->findPort("qfxbus_m")->connectTo(this);
    }
    if (snoop != nullptr) {
        loom::bindBehaviour<&qfxbusmaster_t::forwardSnoop>(connector.aceSnoopRequest, this);
        loom::bindBehaviour<&qfxbusmaster_t::forwardDebugSnoop>(connector.debugACESnoopRequest, this);
    }
    generator_.reset(control.connector.createRandomContextTransactionGenerator());
    setGeneratorValue(kGeneratorSetupValue);
    if (node_) node_->registerTraceSource(trace);
}

void qfxbusmaster_t::initialise(dvm_handler_t* dvm, uint32_t portId, const std::string& name,
                                loom::Component* owner, snoop_handler_t* snoop) {
    initialise(dvm, portId, name, owner, nullptr, snoop, false, nullptr);
}

void qfxbusmaster_t::initialise(dvm_handler_t* dvm, uint32_t portId, const std::string& name,
                                loom::Component* owner, loom::SimulationEngine* loggerContext,
                                snoop_handler_t* snoop, bool withLogger, loom::ComponentTrace* trace) {
    // The node must exist before the common part runs, because that part registers the node's
    // trace source.
    if (dvm != nullptr) createDvmNode(dvm);
    initialise(portId, name, owner, loggerContext, snoop, withLogger, trace);
}

void qfxbusmaster_t::createDvmNode(dvm_handler_t* dvm) {
    dvm_ = dvm;
    node_ = std::make_unique<dvm_node_t>(*this);
    loom::bindBehaviour<&PortRef::discoverUpstreamParentDVMNodes>(connector.discoverUpstreamParentDVMNodes,
                                                                  node_->getPortRef(kUpstreamPortIndex));
}

void qfxbusmaster_t::discoverDownstreamDVMNodes() {
    if (!node_) return;
    auto& discover = connector.discoverDownstreamChildDVMNodes;
    if (!discover.isUnbound()) {
        // The remainder keeps the shift below 32: port 37 gives bit 5, or 0x20. Ports 5 and 37
        // share that bit, but the full port id is passed along too.
        const uint32_t portSet = 1u << (portId_ % 32);
        if (node_->traceActive) {
            std::ostringstream text;
            text << node_->getName() << ": discovering down-stream ports for port_id '" << portId_
                 << "' and port_set '0x" << std::hex << portSet;
            node_->traceMessage(text.str());
        }
        try {
            discover(node_->pushDownstreamContext(portSet, portId_));
            node_->popDownstreamContext();
        } catch (DVM::potential_infiniteness_exception& loop) {
            // Adds this node to the loop being collected. If the pop returns true the exception
            // travels on to the caller; otherwise the loop is printed here and the function
            // carries on with the mask.
            loop.push_back(node_.get());
            if (node_->popDownstreamContext()) throw;
            loop.report(std::cerr);
        } catch (...) {
            // Keeps the push and pop paired when some other exception leaves the call.
            node_->popDownstreamContext();
            throw;
        }
    }
    std::vector<bool> ports = node_->getPortMask(false);
    // A mask with no bit set is emptied: {false, false} is stored as an empty vector, while
    // {false, true} stays as it is.
    if (std::none_of(ports.begin(), ports.end(), [](bool set) { return set; })) ports.clear();
    node_->downstreamPorts = std::move(ports);
}

}  // namespace qfx
