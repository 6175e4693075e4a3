/*
 * Builds a component from its qualified name and wires it into the tree through control ports.
 * Construction publishes the two control ports, and addChildComponent then links the fan-out port
 * to the child's "$control". Requests such as populateQEDIMap travel down that link from parent to
 * child. Messages are formatted first and then leave through the component's own control port, or
 * are printed when nothing is bound there.
 */
#include "framework/component/component.h"

#include <cstdarg>
#include <utility>

#include "framework/component/component_names.h"
#include "framework/component/message_format.h"
#include "framework/component/message_severity.h"
#include "framework/connect/behaviour_binding.h"
#include "runtime/environment.h"

namespace loom {

Component::ExtraControlPort::ExtraControlPort(Component* owner) : owner(owner) {
    bindBehaviour<&ExtraControlPort::answer>(port.getPortMap, this);
    port.getPortMap.setLocalOnly(true);
}

const PortMap* Component::ExtraControlPort::answer() {
    // Read on each request, so discovery follows the present environment; callers must expect
    // null.
    if (!GLWEnvironmentVariables::is_env_present_noexcept(kPortDiscoveryVariable)) return nullptr;
    owner->makeEveryPort();
    // A pointer to the live map, not a copy: it ends with the component and shows later
    // publications.
    return &owner->publishedPorts();
}

Component::Component(const std::string& qualifiedName, SimulationEngine* engine)
    : Component(splitQualifiedName(qualifiedName), engine) {}

// Takes the split names by value so that both parts can be moved into place after one parse.
Component::Component(ComponentNames names, SimulationEngine* engine)
    : NodeImplWithBase<ComponentBase>(std::move(names.nodeName)),
      hierarchicalName_(std::move(names.hierarchicalName)),
      engine_(engine),
      fatalStream(this, kSeverityFatal),
      errorStream(this, kSeverityError),
      warningStream(this, kSeverityWarning),
      infoStream(this, kSeverityInfo),
      debugStream(this, kSeverityDebug) {
    control_.connector.populateQEDIMap.setLocalOnly(true);
    // Every component publishes these two: their names are interned once.
    static const InternedName kControlName("$control");
    static const InternedName kExtraControlName(kExtraControlPortName);
    ports_.publish(kControlName, &control_, this);
    extraControl_ = std::make_unique<ExtraControlPort>(this);
    ports_.publish(kExtraControlName, &extraControl_->port, this);
}

Component::~Component() {
    // Must run here: children_ is declared before the ports, so member destruction would reach the
    // children only after those ports were gone.
    children_.deleteAll();
}

std::string Component::getTypeName() const {
    return runtimeTypeName(typeid(*this));
}

Port* Component::findPort(const std::string& name) {
    if (Port* port = lookupPort(name)) return port;
    // Reached only on a miss, so callers that merely probe for a port should use lookupPort, which
    // stays silent.
    return ports_.reportMissing(name, *this);
}

Port* Component::findPortIndexed(const std::string& name, int32_t index) {
    return findPort(elementName(name, static_cast<uint32_t>(index)));
}

Port* Component::lookupPort(const std::string& name) {
    return ports_.lookup(name);
}

Port* Component::lookupPortIndexed(const std::string& name, int32_t index) {
    return lookupPort(elementName(name, static_cast<uint32_t>(index)));
}

void Component::populateQEDIMap(InterfaceMap& map, const std::string& prefix) {
    addInterfacesWithPrefix(interfaces_, map, prefix);
    // Asks for the fan-out port without making it; a component that never had a child stops here.
    LOOMControlProtocol* fanOut = fanOut_.made();
    if (fanOut == nullptr) return;
    auto& populate = fanOut->connector.populateQEDIMap;
    // Each level adds its own name: prefix "top." in a component named "cpu" becomes "top.cpu."
    // for the children.
    if (!populate.isUnbound()) populate(map, extendPrefix(prefix, getName()));
}

bool Component::publishPeerPort(const std::string& name, Port* port) {
    return ports_.publish(name, port, this);
}

bool Component::publishPeerPortIndexed(const std::string& name, Port* port, uint32_t index) {
    return ports_.publish(sharedElementName(name, index), port, this);
}

void Component::addChildComponent(ComponentBase* child) {
    if (!child) {
        reportNullChild(*this);
        return;
    }
    children_.add(child);
    child->setParent(this);
    // The first child added also makes the fan-out port.
    fanOutPort().connectTo(child->findPort("$control"));
}

void Component::removeChildComponent(ComponentBase* child) {
    if (!child) return;
    // The child is only taken off the list, not deleted, so the caller owns it from here on.
    children_.remove(child);
    if (LOOMControlProtocol* fanOut = fanOut_.made()) fanOut->disconnectFrom(child->findPort("$control"));
}

void Component::registerInterface(const std::string& interfaceName, quorix::CAInterface* iface) {
    // The key joins the component's name and the interface name; unregisterInterface must build it
    // the same way to find the entry.
    interfaces_.emplace(interfaceKey(getName(), interfaceName), iface);
}

void Component::unregisterInterface(const std::string& interfaceName) {
    interfaces_.erase(interfaceKey(getName(), interfaceName));
}

void Component::sendMessage(const std::string& text, int32_t severity) {
    auto& message = control_.connector.message;
    if (message.isUnbound())
        printWithSeverity(text, severity);
    else
        message(text, severity);
}

void Component::message(int32_t severity, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = formatMessage(formatter_, format, args);
    va_end(args);
    sendMessage(text, severity);
}

}  // namespace loom
