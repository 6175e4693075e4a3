/*
 * Turns the calls on a component into work on three containers: its published ports, its children
 * and its debug interfaces. Indexed port calls build an element name and then take the same path
 * as plain ones. Children are listed before the connect hook runs and unlisted before the
 * disconnect hook runs, so an override finds the list already changed.
 */
#include "framework/component/component_with_ports.h"

#include "framework/component/component_names.h"
#include "framework/component/message_severity.h"

namespace loom {

ComponentWithPorts::ComponentWithPorts(const std::string& name, const Params& staticProperties)
    : NodeImplWithBase<ComponentBase>(name), properties(staticProperties) {}

// Built once and kept in a static, because `properties` is a reference and the default constructor
// argument needs a map that outlives the constructor call.
const Params& ComponentWithPorts::noStaticProperties() {
    static const Params kNone;
    return kNone;
}

ComponentWithPorts::~ComponentWithPorts() {
    children_.deleteAll();
}

std::string ComponentWithPorts::getTypeName() const {
    return runtimeTypeName(typeid(*this));
}

std::string ComponentWithPorts::getHierarchicalName() const {
    return joinHierarchicalName(getParent(), getName());
}

// Goes through the virtual lookupPort, so an override there also changes what findPort and
// findPortIndexed return; reportMissing runs only after a null result.
Port* ComponentWithPorts::findPort(const std::string& name) {
    if (Port* port = lookupPort(name)) return port;
    return ports_.reportMissing(name, *this);
}

Port* ComponentWithPorts::findPortIndexed(const std::string& name, int32_t index) {
    return findPort(elementName(name, index));
}

Port* ComponentWithPorts::lookupPort(const std::string& name) {
    return ports_.lookup(name);
}

Port* ComponentWithPorts::lookupPortIndexed(const std::string& name, int32_t index) {
    return lookupPort(elementName(name, index));
}

void ComponentWithPorts::connectControlPort(ComponentBase*) {}

void ComponentWithPorts::disconnectControlPort(ComponentBase*) {}

void ComponentWithPorts::collectQEDI(InterfaceMap&, const std::string&) {}

void ComponentWithPorts::populateQEDIMap(InterfaceMap& map, const std::string& prefix) {
    addInterfacesWithPrefix(interfaces_, map, prefix);
    collectQEDI(map, prefix);
}

bool ComponentWithPorts::publishPeerPort(const std::string& name, Port* port) {
    return ports_.publish(name, port, this);
}

bool ComponentWithPorts::publishPeerPortIndexed(const std::string& name, Port* port, uint32_t index) {
    return ports_.publish(sharedElementName(name, index), port, this);
}

void ComponentWithPorts::addChildComponent(ComponentBase* child) {
    if (!child) {
        reportNullChild(*this);
        return;
    }
    children_.add(child);
    child->setParent(this);
    connectControlPort(child);
}

// A null child is passed on to the hook, so an override of disconnectControlPort has to accept
// one.
void ComponentWithPorts::removeChildComponent(ComponentBase* child) {
    children_.remove(child);
    disconnectControlPort(child);
}

void ComponentWithPorts::registerInterface(const std::string& interfaceName, quorix::CAInterface* iface) {
    interfaces_.emplace(interfaceKey(getName(), interfaceName), iface);
}

void ComponentWithPorts::unregisterInterface(const std::string& interfaceName) {
    interfaces_.erase(interfaceKey(getName(), interfaceName));
}

}  // namespace loom
