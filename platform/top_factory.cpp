/*
 * Answers questions about the top component and its children from a list of entries that is filled
 * once, by whichever of the three entry methods is called first. The base class stores and
 * searches the list, and the overrides only make sure that it is filled before they pass the call
 * on. Creating the component and looking up a fixed parameter work without the list, straight from
 * the constructor and the child table.
 */
#include "platform/top_factory.h"

#include "debug/core/factory_handle.h"
#include "platform/top_children.h"
#include "platform/top_component.h"
#include "platform/top_target_info.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

TopTargetInfo& topTargetInfo() {
    static TopTargetInfo info;
    return info;
}

void TopComponentFactory::buildEntries() {
    if (built_) return;
    built_ = true;
    // The empty path marks the top's own entry, which comes before those of the children.
    addInstanceInfo(topTargetInfo().getFactoryEntry(), "");
    for (size_t c = 0; c < kTopChildCount; ++c) {
        const top_child& child = kTopChildren[c];
        loom::FactoryHandle factory(make_child_factory(child));
        for (uint32_t i = 0; i < factory->getNumberOfEntries(); ++i) {
            const loom::ComponentInstanceInfo* entry = factory->getEntry(i);
            if (!entry) break;
            // A deque does not move its elements when it grows at the end, so the lists that
            // earlier entries point into stay where they are.
            std::vector<quorix::QEDIParameterInfo_t>& kept = filteredParameters_.emplace_back();
            for (uint32_t p = 0; p < entry->parameterCount; ++p) {
                const quorix::QEDIParameterInfo_t& info = entry->parameterInfos[p];
                // Fixed parameters are taken out only of the child's own entry, the one with the
                // empty path; entries further down keep their full lists.
                if (!entry->instancePath.empty() || !find_fixed_parameter(child, info.name))
                    kept.push_back(info);
            }
            loom::ComponentInstanceInfo filtered = *entry;
            filtered.parameterCount = static_cast<uint32_t>(kept.size());
            // Taken after the last push_back, as a growing vector could move its data.
            filtered.parameterInfos = kept.data();
            const std::string path = entry->instancePath.empty()
                                         ? child.instance
                                         : std::string(child.instance) + "." + entry->instancePath;
            addInstanceInfo(filtered, path);
        }
    }
}

uint32_t TopComponentFactory::getNumberOfEntries() {
    buildEntries();
    return BasicComponentFactory::getNumberOfEntries();
}

const loom::ComponentInstanceInfo* TopComponentFactory::getEntry(uint32_t index) {
    buildEntries();
    return BasicComponentFactory::getEntry(index);
}

const loom::ComponentInstanceInfo* TopComponentFactory::findEntry(const std::string& instancePath) {
    buildEntries();
    return BasicComponentFactory::findEntry(instancePath);
}

loom::ComponentBase* TopComponentFactory::instantiate(const std::string& name, loom::SimulationEngine* engine,
                                                      const loom::Params& params) {
    return new Component__ZRK_TQB2_Tessel_Z44_UVO(name.c_str(), engine, params);
}

const char* TopComponentFactory::fixed_parameter_value(const std::string& path) const {
    // Splits at the first dot: "a.b.P" asks child "a" for "b.P". A path without a dot names no
    // child and gives null.
    const size_t dot = path.find('.');
    if (dot == std::string::npos) return nullptr;
    for (size_t c = 0; c < kTopChildCount; ++c) {
        const top_child& child = kTopChildren[c];
        // Compares the whole part before the dot, so "cpu1.P" does not match a child "cpu".
        if (path.compare(0, dot, child.instance) != 0) continue;
        const parameter_value* fixed = find_fixed_parameter(child, path.substr(dot + 1).c_str());
        return fixed ? fixed->value : nullptr;
    }
    return nullptr;
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS

loom::ComponentFactory* new_ZRK_TQB2_Tessel_Z44_UVO_ComponentFactory() {
    return new ZRK_TQB2_Tessel_Z44_UVO_NMS::TopComponentFactory;
}
