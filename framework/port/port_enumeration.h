// The port of port discovery: a component answers, through one of these, with
// a pointer to its map of published ports; a short-lived one of the asking
// side binds to it as master and calls the same behaviour.
#pragma once

#include <cstddef>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "framework/connect/connector_instances.h"
#include "framework/connect/interned_name.h"
#include "framework/port/port.h"

namespace loom {

// A component's published ports by port name, in name order. An entry holds
// the process's one copy of the name, the one the published port carries
// too, and the port: a board publishes thousands of ports, and an entry of
// a tree of names would hold a copy of each name besides. An entry reads as
// the pair {name, port}.
class PortMap {
    struct Entry {
        InternedName name;
        Port* port;
    };
    using Entries = std::vector<Entry>;

public:
    using value_type = std::pair<const std::string&, Port*>;

    class const_iterator {
    public:
        // An input iterator: an entry reads as a pair made on the spot, not a
        // reference into the map.
        using iterator_category = std::input_iterator_tag;
        using value_type = PortMap::value_type;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = value_type;

        value_type operator*() const { return value_type(at_->name.str(), at_->port); }
        const_iterator& operator++() {
            ++at_;
            return *this;
        }
        bool operator==(const const_iterator& other) const { return at_ == other.at_; }
        bool operator!=(const const_iterator& other) const { return at_ != other.at_; }

    private:
        friend class PortMap;
        explicit const_iterator(Entries::const_iterator at) : at_(at) {}
        Entries::const_iterator at_;
    };

    const_iterator begin() const { return const_iterator(entries_.begin()); }
    const_iterator end() const { return const_iterator(entries_.end()); }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    // The port named `name`, or null.
    Port* portNamed(const std::string& name) const;
    // The port named `name`; std::out_of_range when there is none.
    Port* at(const std::string& name) const;
    std::size_t count(const std::string& name) const { return portNamed(name) != nullptr ? 1 : 0; }

    // Enters `port` unless `name` is taken; false then.
    bool insert(const InternedName& name, Port* port);
    // Removes the entry of `name` and answers its port; null when absent.
    Port* erase(const std::string& name);
    // Removes the first entry in name order that holds `port`; false when
    // none does.
    bool eraseFirst(const Port* port);

private:
    // The first entry whose name is not below `name`.
    Entries::const_iterator lowerBound(const std::string& name) const;
    bool holds(Entries::const_iterator at, const std::string& name) const {
        return at != entries_.end() && at->name.str() == name;
    }

    Entries entries_;
};

}  // namespace loom

ZRK_DECLARE_CONNECTORS(const loom::PortMap*, (), 1, 0, 0)

namespace loom {

// The one behaviour the port carries.
inline constexpr const char* kPortMapBehaviour = "getPortMap";

class PortMapPort : public Port {
public:
    PortMapPort();
    ~PortMapPort() override;

    // Implemented by the answering component.
    SlaveConnector<const PortMap*()> getPortMap;
};

}  // namespace loom
