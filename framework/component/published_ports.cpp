#include "framework/component/published_ports.h"

#include <algorithm>
#include <iostream>

#include "framework/port/null_port.h"

namespace loom {
namespace {

// Orders published entries by name.
constexpr auto kNameLess = [](const auto& entry, const std::string& name) { return entry.name.str() < name; };

}  // namespace

std::string elementName(const std::string& arrayName, int32_t index) {
    return arrayName + "[" + std::to_string(index) + "]";
}

std::string elementName(const std::string& arrayName, uint32_t index) {
    return arrayName + "[" + std::to_string(index) + "]";
}

PublishedPorts::Entries::iterator PublishedPorts::lowerBound(const std::string& name) {
    return std::lower_bound(entries_.begin(), entries_.end(), name, kNameLess);
}

PublishedPorts::Entries::const_iterator PublishedPorts::find(const std::string& name) const {
    const auto at = std::lower_bound(entries_.begin(), entries_.end(), name, kNameLess);
    return at != entries_.end() && at->name.str() == name ? at : entries_.end();
}

bool PublishedPorts::publish(const std::string& name, Port* port, Node* owner) {
    if (!port) {
        std::cout << "publishPeerPort(" << name << ") : refusing to publish a null port" << std::endl;
        return true;
    }
    const auto at = lowerBound(name);
    if (at != entries_.end() && at->name.str() == name) {
        std::cout << "publishPeerPort(" << name << ", " << port->getHierarchicalName() << " @"
                  << static_cast<const void*>(port) << ") : a port with that name already exists!"
                  << std::endl;
    } else {
        entries_.insert(at, Entry{InternedName(name), port});
    }
    port->setName(name);
    port->setParent(owner);
    return true;
}

bool PublishedPorts::unpublish(Port* port) {
    const auto at =
        std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.port == port; });
    if (at == entries_.end()) return false;
    entries_.erase(at);
    return true;
}

Port* PublishedPorts::unpublish(const std::string& name) {
    const auto at = find(name);
    if (at == entries_.end()) return nullptr;
    Port* port = at->port;
    entries_.erase(at);
    return port;
}

void PublishedPorts::unpublishArray(const std::string& arrayName, uint32_t count) {
    for (uint32_t index = 0; index < count; ++index) unpublish(elementName(arrayName, index));
}

Port* PublishedPorts::lookup(const std::string& name) const {
    const auto at = find(name);
    return at == entries_.end() ? nullptr : at->port;
}

PortMap PublishedPorts::map() const {
    PortMap ports;
    for (const Entry& entry : entries_) ports.emplace_hint(ports.end(), entry.name.str(), entry.port);
    return ports;
}

Port* PublishedPorts::reportMissing(const std::string& name, const Node& owner) const {
    std::ostream& os = std::cout;
    os << "findPort() failed for '" << name << "' in " << owner.getHierarchicalName() << " ("
       << owner.getTypeName() << ")" << std::endl;
    os << "Published ports are:" << std::endl;
    for (const Entry& entry : entries_)
        os << "\t" << entry.name.str() << "\t" << entry.port->getTypeName() << std::endl;
    return NullPort::instance();
}

}  // namespace loom
