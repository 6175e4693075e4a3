// The published ports of a component by name, shared by the component bases:
// publishing with its duplicate report, lookup, the listing printed for a
// missing port, and element names of port arrays.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "framework/connect/interned_name.h"
#include "framework/protocol/signature_types.h"

namespace loom {

class Node;

// "name[index]" with the index in decimal.
std::string elementName(const std::string& arrayName, int32_t index);
std::string elementName(const std::string& arrayName, uint32_t index);
// The process's one copy of elementName(arrayName, index). Every instance of
// a type publishes the same element names, so an array's names are made on
// first use and kept for the process's life.
InternedName sharedElementName(const std::string& arrayName, uint32_t index);

class PublishedPorts {
public:
    // Enters the port unless the name is taken (then a message on standard
    // output names the new port and the first one stays); in both cases the
    // port takes the name and `owner` as parent. Always true.
    bool publish(const std::string& name, Port* port, Node* owner);
    // The same with a name interned once by the caller.
    bool publish(const InternedName& name, Port* port, Node* owner);
    // Removes the first entry in name order that holds `port`.
    bool unpublish(Port* port);
    // Removes the entry and answers its port; null when absent.
    Port* unpublish(const std::string& name);
    // Removes the element names for indices 0 to count-1 where present.
    void unpublishArray(const std::string& arrayName, uint32_t count);

    Port* lookup(const std::string& name) const;
    // What a failed findPort does: prints the listing of `owner`'s ports on
    // standard output and answers the process's null port.
    Port* reportMissing(const std::string& name, const Node& owner) const;

    const PortMap& map() const { return ports_; }

private:
    PortMap ports_;
};

}  // namespace loom
