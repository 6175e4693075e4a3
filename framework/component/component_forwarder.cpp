/*
 * Passes component calls to an owned target and binds outside ports to the target's ports. Each
 * operation first goes through hasTarget, which reports the missing target by operation name, so a
 * forwarder without one answers with a fallback instead of dereferencing null. The port connectors
 * resolve the target's port by name and leave the choice of side to bind. createWrappedComponent
 * stands apart and decides from the options whether a factory is used at all.
 */
#include "framework/component/component_forwarder.h"

#include <iostream>

#include "debug/core/component_factory.h"
#include "framework/port/null_port.h"

namespace loom {

ComponentBaseForwarder::~ComponentBaseForwarder() {
    delete target_;
}

bool ComponentBaseForwarder::hasTarget(const char* operation) const {
    if (target_) return true;
    std::cout << "ERROR: ComponentBaseForwarder::" << operation
              << ": no wrapped component to pass the call to" << std::endl;
    return false;
}

std::string ComponentBaseForwarder::getName() const {
    return hasTarget("getName") ? target_->getName() : std::string();
}

std::string ComponentBaseForwarder::getTypeName() const {
    return hasTarget("getTypeName") ? target_->getTypeName() : std::string();
}

Node* ComponentBaseForwarder::getParent() const {
    return hasTarget("getParent") ? target_->getParent() : nullptr;
}

void ComponentBaseForwarder::setParent(Node* parent) {
    if (hasTarget("setParent")) target_->setParent(parent);
}

std::string ComponentBaseForwarder::getHierarchicalName() const {
    return hasTarget("getHierarchicalName") ? target_->getHierarchicalName() : std::string();
}

Port* ComponentBaseForwarder::findPort(const std::string& name) {
    // The null port rather than null, so a caller can use the result unchecked, as findPort
    // promises; the lookups answer null instead.
    return hasTarget("findPort") ? target_->findPort(name) : NullPort::instance();
}

Port* ComponentBaseForwarder::findPortIndexed(const std::string& name, int32_t index) {
    return hasTarget("findPortIndexed") ? target_->findPortIndexed(name, index) : NullPort::instance();
}

Port* ComponentBaseForwarder::lookupPort(const std::string& name) {
    return hasTarget("lookupPort") ? target_->lookupPort(name) : nullptr;
}

Port* ComponentBaseForwarder::lookupPortIndexed(const std::string& name, int32_t index) {
    return hasTarget("lookupPortIndexed") ? target_->lookupPortIndexed(name, index) : nullptr;
}

// The direction decides which port makes the connectTo call. Both caller-to-target values bind
// alike, and an unknown value leaves the ports untouched.
void ComponentBaseForwarder::bind(int32_t direction, Port* targetPort, Port* port) {
    if (direction == kTargetToCaller)
        targetPort->connectTo(port);
    else if (direction == kCallerToTarget || direction == kCallerToTargetPeer)
        port->connectTo(targetPort);
}

void ComponentBaseForwarder::connectPort(int32_t direction, const std::string& name, Port* port) {
    if (hasTarget("connectPort") && port) bind(direction, target_->findPort(name), port);
}

void ComponentBaseForwarder::connectPortArray(int32_t direction, const std::string& name, Port* const* ports,
                                              uint32_t count) {
    if (!hasTarget("connectPortArray") || !ports) return;
    for (uint32_t index = 0; index < count; ++index) {
        // A null entry is skipped but keeps its index: with ports {a, null, c}, a binds to element
        // 0 and c to element 2.
        if (ports[index])
            bind(direction, target_->findPortIndexed(name, static_cast<int32_t>(index)), ports[index]);
    }
}

ComponentBase* createWrappedComponent(ComponentFactory* factory, const WrapperOptions& options,
                                      const std::string& name, const std::string& instanceName,
                                      SimulationEngine* engine, const Params& params) {
    // A set flag or an empty name settles the matter, and the options are then not searched.
    bool instantiate = options.flag != 0 || name.empty();
    if (!instantiate) {
        for (const WrapperOption& option : options.options) {
            if (option.key == "tool") {
                // Only the front value counts: {"no_wrap", "x"} instantiates, while {"x",
                // "no_wrap"} or an empty list does not.
                instantiate = !option.values.empty() && option.values.front() == "no_wrap";
                // Stops at the first "tool" option, so a later one cannot overrule it.
                break;
            }
        }
    }
    if (!instantiate || !factory) return nullptr;
    // The new component is handed to the caller; the name tested above plays no part in it, only
    // instanceName does.
    return factory->instantiate(instanceName, engine, params);
}

}  // namespace loom
