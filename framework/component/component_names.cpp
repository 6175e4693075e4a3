#include "framework/component/component_names.h"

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
    for (const auto& [key, iface] : from) to.emplace(prefix + key, iface);
}

std::string extendPrefix(const std::string& prefix, const std::string& name) {
    return name.empty() ? prefix : prefix + name + ".";
}

}  // namespace loom
