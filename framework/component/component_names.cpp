#include "framework/component/component_names.h"

#include <iterator>
#include <utility>

namespace loom {

ComponentNames splitQualifiedName(const std::string& qualifiedName) {
    const size_t colon = qualifiedName.rfind(':');
    if (colon == std::string::npos) return {qualifiedName, qualifiedName};
    std::string hierarchical = qualifiedName;
    hierarchical[colon] = '.';
    return {qualifiedName.substr(colon + 1), hierarchical};
}

std::string qualifiedChildName(const std::string& parentHierarchicalName, const std::string& childName) {
    return parentHierarchicalName + ":" + childName;
}

std::string interfaceKey(const std::string& componentName, const std::string& interfaceName) {
    return interfaceName.empty() ? componentName : componentName + "." + interfaceName;
}

void addInterfacesWithPrefix(const InterfaceMap& from, InterfaceMap& to, const std::string& prefix) {
    // One prefix keeps the keys of `from` in their order, so each lands just
    // after the one before unless `to` holds a key between them: the place
    // found for one is the hint for the next. Each key is made in one block.
    auto next = to.end();
    for (const auto& [key, iface] : from) {
        std::string prefixed;
        prefixed.reserve(prefix.size() + key.size());
        prefixed.append(prefix).append(key);
        next = std::next(to.emplace_hint(next, std::move(prefixed), iface));
    }
}

std::string extendPrefix(const std::string& prefix, const std::string& name) {
    return name.empty() ? prefix : prefix + name + ".";
}

}  // namespace loom
