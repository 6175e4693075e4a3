#include "framework/component/published_ports.h"

#include <charconv>
#include <iostream>

#include "framework/port/null_port.h"

namespace loom {

namespace {

// Written into one string of its final size: a board names thousands of
// array elements while it is built.
template <class Index>
std::string bracketed(const std::string& arrayName, Index index) {
    char digits[16];
    const auto written = std::to_chars(digits, digits + sizeof digits, index);
    const size_t count = static_cast<size_t>(written.ptr - digits);
    std::string name;
    name.reserve(arrayName.size() + count + 2);
    name.append(arrayName).append(1, '[').append(digits, count).append(1, ']');
    return name;
}

}  // namespace

std::string elementName(const std::string& arrayName, int32_t index) {
    return bracketed(arrayName, index);
}

std::string elementName(const std::string& arrayName, uint32_t index) {
    return bracketed(arrayName, index);
}

bool PublishedPorts::publish(const std::string& name, Port* port, Node* owner) {
    if (!port) {
        std::cout << "publishPeerPort(" << name << ") : refusing to publish a null port" << std::endl;
        return true;
    }
    const InternedName shared(name);
    if (!ports_.insert(shared, port)) {
        std::cout << "publishPeerPort(" << name << ", " << port->getHierarchicalName() << " @"
                  << static_cast<const void*>(port) << ") : a port with that name already exists!"
                  << std::endl;
    }
    port->setName(shared);
    port->setParent(owner);
    return true;
}

bool PublishedPorts::unpublish(Port* port) {
    return ports_.eraseFirst(port);
}

Port* PublishedPorts::unpublish(const std::string& name) {
    return ports_.erase(name);
}

void PublishedPorts::unpublishArray(const std::string& arrayName, uint32_t count) {
    for (uint32_t index = 0; index < count; ++index) ports_.erase(elementName(arrayName, index));
}

Port* PublishedPorts::lookup(const std::string& name) const {
    return ports_.portNamed(name);
}

Port* PublishedPorts::reportMissing(const std::string& name, const Node& owner) const {
    std::ostream& os = std::cout;
    os << "findPort() failed for '" << name << "' in " << owner.getHierarchicalName() << " ("
       << owner.getTypeName() << ")" << std::endl;
    os << "Published ports are:" << std::endl;
    for (const auto& [key, port] : ports_) os << "\t" << key << "\t" << port->getTypeName() << std::endl;
    return NullPort::instance();
}

}  // namespace loom
