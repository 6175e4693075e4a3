/*
 * Builds a child's construction name from its owner's full hierarchical name: owner "top.bus" and
 * child "mem" give "top.bus:mem".
 */
#include "bus/protocol/subcomponent_name.h"

#include "framework/component/component.h"
#include "framework/component/component_names.h"

namespace qfx {

std::string makeSubcomponentName(const loom::Component& owner, const std::string& childName) {
    return loom::qualifiedChildName(owner.getHierarchicalName(), childName);
}

}  // namespace qfx
