/*
 * Builds the names nodes report: type names from run-time type information, hierarchical names by
 * asking the parent for its own.
 */
#include "framework/connect/node.h"

namespace loom {

std::string runtimeTypeName(const std::type_info& type) {
    const char* name = type.name();
    return std::string(*name == '*' ? name + 1 : name);
}

std::string joinHierarchicalName(const Node* parent, const std::string& name) {
    if (parent == nullptr) return name;
    return parent->getHierarchicalName() + "." + name;
}

}  // namespace loom
