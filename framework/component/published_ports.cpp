#include "framework/component/published_ports.h"

#include <charconv>
#include <iostream>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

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

// Element names of the arrays published so far, by array name and index;
// an index not made yet holds the empty name. Intentionally never
// destroyed, as the names it hands out live until the process ends.
struct ElementNameTable {
    // The names of `arrayName`, made for the asked index if need be.
    std::vector<InternedName>& namesOf(const std::string& arrayName) {
        // An array's elements are published one after the other: its row is
        // kept at hand for the next one (rows never move nor go away).
        if (last == nullptr || last->first != arrayName) last = &*byArray.try_emplace(arrayName).first;
        return last->second;
    }

    std::mutex lock;
    std::unordered_map<std::string, std::vector<InternedName>> byArray;
    std::pair<const std::string, std::vector<InternedName>>* last = nullptr;
};

ElementNameTable& elementNameTable() {
    static ElementNameTable* const table = new ElementNameTable;
    return *table;
}

// Indices from here on are interned one by one instead of growing an
// array's row to them.
constexpr uint32_t kTabledIndices = 1u << 12;

}  // namespace

std::string elementName(const std::string& arrayName, int32_t index) {
    return bracketed(arrayName, index);
}

std::string elementName(const std::string& arrayName, uint32_t index) {
    return bracketed(arrayName, index);
}

InternedName sharedElementName(const std::string& arrayName, uint32_t index) {
    if (index >= kTabledIndices) return InternedName(elementName(arrayName, index));
    ElementNameTable& table = elementNameTable();
    const std::lock_guard<std::mutex> guard(table.lock);
    std::vector<InternedName>& names = table.namesOf(arrayName);
    if (names.size() <= index) names.resize(index + 1);
    if (names[index].str().empty()) names[index] = InternedName(elementName(arrayName, index));
    return names[index];
}

bool PublishedPorts::publish(const std::string& name, Port* port, Node* owner) {
    return publish(InternedName(name), port, owner);
}

bool PublishedPorts::publish(const InternedName& shared, Port* port, Node* owner) {
    const std::string& name = shared.str();
    if (!port) {
        std::cout << "publishPeerPort(" << name << ") : refusing to publish a null port" << std::endl;
        return true;
    }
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
