#include "framework/port/port_enumeration.h"

#include <algorithm>
#include <stdexcept>

#include "framework/connect/typed_connector_impl.h"

ZRK_INSTANTIATE_CONNECTORS(const loom::PortMap*, (), 1, 0, 0)

namespace loom {

namespace {

// std::string's order. The first bytes are compared here, before the call
// that compares the rest: many steps of a search end there.
bool sortsBefore(const std::string& name, const std::string& other) {
    // An empty text reads '\0' there, which sorts it first as its order does.
    const auto first = static_cast<unsigned char>(name[0]);
    const auto otherFirst = static_cast<unsigned char>(other[0]);
    if (first != otherFirst) return first < otherFirst;
    return name < other;
}

}  // namespace

PortMap::Entries::const_iterator PortMap::lowerBound(const std::string& name) const {
    return std::lower_bound(
        entries_.begin(), entries_.end(), name,
        [](const Entry& entry, const std::string& key) { return sortsBefore(entry.name.str(), key); });
}

Port* PortMap::portNamed(const std::string& name) const {
    const auto at = lowerBound(name);
    return holds(at, name) ? at->port : nullptr;
}

Port* PortMap::at(const std::string& name) const {
    Port* port = portNamed(name);
    if (port == nullptr) throw std::out_of_range("no port named " + name);
    return port;
}

bool PortMap::insert(const InternedName& name, Port* port) {
    // Most components publish a handful of ports: room for that many from
    // the first one on spares the array its first regrowths.
    constexpr size_t kFirstRoom = 8;
    if (entries_.empty()) entries_.reserve(kFirstRoom);
    // A port that sorts after the last entry (a third of a board's, which
    // components publish in name order) goes there with no search.
    const bool last = entries_.empty() || sortsBefore(entries_.back().name.str(), name.str());
    const auto at = last ? entries_.end() : lowerBound(name.str());
    // Compared by text: a copy of this code in another library interns
    // its names in its own pool.
    if (holds(at, name.str())) return false;
    entries_.insert(at, Entry{name, port});
    return true;
}

Port* PortMap::erase(const std::string& name) {
    const auto at = lowerBound(name);
    if (!holds(at, name)) return nullptr;
    Port* port = at->port;
    entries_.erase(at);
    return port;
}

bool PortMap::eraseFirst(const Port* port) {
    const auto at = std::find_if(entries_.begin(), entries_.end(),
                                 [&](const Entry& entry) { return entry.port == port; });
    if (at == entries_.end()) return false;
    entries_.erase(at);
    return true;
}

PortMapPort::PortMapPort() {
    // Never destroyed, as every port class's layout.
    static const auto& kLayout = *new MemberLayout(*this, {{kPortMapBehaviour, &getPortMap}});
    useMemberLayout(kLayout);
}

PortMapPort::~PortMapPort() = default;

}  // namespace loom
