/*
 * Connects an Ethernet peer port to a host back-end and offers a small select-then-access protocol
 * for that back-end's state. The constructor picks the back-end from the parameters, configure
 * opens it, init signals it and terminate destroys it. Frames reaching sendToSlave are passed on
 * to the back-end, while setValue and getValue share stateSelector_. A null backend_ is a normal
 * condition on these paths, since none may be configured, opening may fail or terminate may have
 * run.
 */
#include "net/bridge/host_bridge_component.h"

#include <algorithm>

#include "framework/connect/behaviour_binding.h"
#include "framework/property/property_ref.h"
#include "net/bridge/host_bridge_factory.h"
#include "net/bridge/host_bridge_qedi.h"
#include "net/bridge/vep_backend.h"
#include "net/tun/vep_tun.h"
#include "net/usernet/user_net.h"

namespace {

// The name under which a parent registers the bridge's debug interface.
constexpr const char* kRegistrationName = "hostbridge";

// Zero is outside the range because stateSelector_ uses it for "nothing selected"; a new state
// must extend the upper bound.
bool isState(uint64_t value) {
    return value >= HostBridgeComponent::kWorker && value <= HostBridgeComponent::kTapAddress;
}

}  // namespace

HostBridgeComponent::HostBridgeComponent(const std::string& name, loom::SimulationEngine* context,
                                         const loom::Params& params, loom::Component* parent)
    : loom::Component(name, context), registrar_(parent) {
    debug_ = std::make_unique<HostBridgeComponentQEDI>(*this, context);
    loom::bindBehaviour<&HostBridgeComponent::sendToSlave>(eth_.connector.sendToSlave, this);
    loom::bindBehaviour<&HostBridgeComponent::setValue>(state_.connector.setValue, this);
    loom::bindBehaviour<&HostBridgeComponent::getValue>(state_.connector.getValue, this);

    uint32_t offload = 0;
    loom::getPropertyUInt32(loom::PropertyRef(params, "offload"), offload);
    loom::getPropertyBool(loom::PropertyRef(params, "userNetworking"), userNetworking_);
    loom::getProperty(loom::PropertyRef(params, "interfaceName"), interfaceName_);
    // User-mode networking wins when an interface name is given too; with neither, backend_ stays
    // null.
    if (userNetworking_) {
        // The factory's parameter table holds the same default subnet, so change both together.
        std::string subnet = "172.20.51.0/24";
        std::string ports;
        std::string options;
        loom::getProperty(loom::PropertyRef(params, "userNetSubnet"), subnet);
        loom::getProperty(loom::PropertyRef(params, "userNetPorts"), ports);
        loom::getProperty(loom::PropertyRef(params, "userNetOptions"), options);
        backend_ = std::make_unique<UserNet>(context, *this, subnet, ports, options, eth_, offload);
    } else if (!interfaceName_.empty()) {
        backend_ = std::make_unique<VEPTun>(context, *this, interfaceName_, eth_, offload);
    }

    publishPeerPort("eth", &eth_);
    publishPeerPort("state", &state_);
    auto& control = controlPort().connector;
    loom::bindBehaviour<&HostBridgeComponent::configure>(control.configure, this);
    loom::bindBehaviour<&HostBridgeComponent::init>(control.init, this);
    loom::bindBehaviour<&HostBridgeComponent::terminate>(control.terminate, this);
    loom::bindBehaviour<&loom::Component::populateQEDIMap>(control.populateQEDIMap, this);

    quorix::CAInterface* qedi = debug_->findInterface("quorix.QEDI2", 0, nullptr);
    if (registrar_ != nullptr) {
        registrar_->registerInterface(kRegistrationName, qedi);
    } else {
        registerInterface("", qedi);
    }
    debug_->createParameterStore(hostBridgeInstanceInfo(), params);
}

HostBridgeComponent::~HostBridgeComponent() {
    // The back-end was given this object and eth_, so it goes while both still exist; likewise the
    // interface is unregistered before debug_, which supplied it, is destroyed.
    backend_.reset();
    if (registrar_ != nullptr) {
        registrar_->unregisterInterface(kRegistrationName);
    } else {
        unregisterInterface("");
    }
    debug_.reset();
}

void HostBridgeComponent::adoptBackend(std::unique_ptr<VEPBackend> backend) {
    backend_ = std::move(backend);
}

void HostBridgeComponent::configure(const loom::Params&) {
    // A back-end that cannot open is dropped. Later frames are then discarded without a warning if
    // a device was configured, because checkMissingDevice stays silent in that case.
    if (backend_ != nullptr && !backend_->open()) backend_.reset();
}

void HostBridgeComponent::init() {
    debug_->setUpRegisters();
    if (backend_ != nullptr) backend_->initSignal();
}

void HostBridgeComponent::terminate() {
    backend_.reset();
}

void HostBridgeComponent::sendToSlave(EthernetFrame* frame) {
    if (backend_ == nullptr) {
        checkMissingDevice();
        return;
    }
    // A negative length is sent as 0 instead of wrapping to a huge unsigned value.
    const uint32_t length = static_cast<uint32_t>(std::max(frame->length, 0));
    if (!backend_->transmit(frame->data, length, nullptr))
        warn("Failed to send ethernet frame, size=" + std::to_string(length));
}

// Writes come in pairs, selector then value: 1 followed by 2 selects kWorker and then starts the
// worker. An invalid selector leaves stateSelector_ at 0, so the next write is again taken as a
// selector.
void HostBridgeComponent::setValue(unsigned long value) {
    if (stateSelector_ == 0) {
        if (isState(value)) {
            stateSelector_ = static_cast<uint32_t>(value);
        } else {
            warn("Specify invalid state #" + std::to_string(value));
        }
        return;
    }
    if (backend_ != nullptr) {
        applyState(stateSelector_, value);
    } else {
        checkMissingDevice();
    }
    // Cleared even when the value was ignored or there is no back-end, so that the next write
    // starts a new pair.
    stateSelector_ = 0;
}

// Reads the state selected by an earlier setValue and uses the selection up, so a second read in a
// row warns about state 0 and returns 0.
unsigned long HostBridgeComponent::getValue() {
    uint64_t value = 0;
    if (backend_ == nullptr) checkMissingDevice();
    if (!isState(stateSelector_)) {
        warn("Retrieve invalid state #" + std::to_string(stateSelector_));
    } else if (backend_ != nullptr) {
        value = readState(stateSelector_);
    }
    stateSelector_ = 0;
    return value;
}

void HostBridgeComponent::applyState(uint32_t state, uint64_t value) {
    switch (state) {
        case kWorker:
            if (value == kWorkerRunning) {
                backend_->startProcess();
            } else if (value == kWorkerStopped) {
                backend_->stopProcess();
            } else {
                warn("Ignore setting on state #" + std::to_string(state));
            }
            break;
        case kOffload:
            if (value != backend_->offloadFlags()) backend_->setOffload(static_cast<uint32_t>(value));
            break;
        default:
            warn("Ignore setting on state #" + std::to_string(state));
            break;
    }
}

uint64_t HostBridgeComponent::readState(uint32_t state) {
    switch (state) {
        case kWorker:
            return backend_->workerRunning() ? kWorkerRunning : kWorkerStopped;
        case kOffload:
            return backend_->offloadFlags();
        case kTapHeaderSize:
            return backend_->tapHeaderSize();
        default:
            // getValue has already checked the range, so this is kTapAddress.
            return backend_->tapMacAddress();
    }
}

void HostBridgeComponent::checkMissingDevice() {
    if (userNetworking_ || !interfaceName_.empty()) return;
    warn("No TAP device is specified");
    // Being non-empty, this makes the test above return from now on, so the warning appears once;
    // interfaceName() then yields a single space.
    interfaceName_ = " ";
}

void HostBridgeComponent::warn(const std::string& text) {
    messageStream(0) << path() << ": " << text << std::flush;
}

std::ostream& HostBridgeComponent::messageStream(int32_t severity) {
    switch (severity) {
        case -2:
            return fatalStream;
        case -1:
            return errorStream;
        case 0:
            return warningStream;
        case 1:
            return infoStream;
        default:
            return debugStream;
    }
}

std::string HostBridgeComponent::path() const {
    const std::string name = getHierarchicalName();
    // For example, "top.net.bridge" becomes "net.bridge"; a name without a dot is kept whole.
    const std::size_t dot = name.find('.');
    return dot == std::string::npos ? name : name.substr(dot + 1);
}
