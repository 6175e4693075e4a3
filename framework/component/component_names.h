// Names of components: qualified names handed down by parents ("parent
// path:child"), the keys of their debug interfaces and the prefixes under
// which subtrees report them.
#pragma once

#include <string>

#include "framework/protocol/signature_types.h"

namespace loom {

struct ComponentNames {
    // The text after the last ':'; the whole name without one.
    std::string nodeName;
    // The name with its last ':' replaced by '.'.
    std::string hierarchicalName;
};

ComponentNames splitQualifiedName(const std::string& qualifiedName);

// The qualified name of a child: the parent's hierarchical name, ':' and the
// child's own name (what splitQualifiedName takes apart).
std::string qualifiedChildName(const std::string& parentHierarchicalName, const std::string& childName);

// The component name alone for an empty interface name, else "component.interface".
std::string interfaceKey(const std::string& componentName, const std::string& interfaceName);

// Inserts (prefix + key, interface) for every entry of `from`, keeping what
// `to` already holds under a key.
void addInterfacesWithPrefix(const InterfaceMap& from, InterfaceMap& to, const std::string& prefix);

// `prefix`, then the name and "." ; `prefix` alone for an empty name.
std::string extendPrefix(const std::string& prefix, const std::string& name);

}  // namespace loom
