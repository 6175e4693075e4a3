/*
 * Builds the property map a child component is created with, creates the child through a factory,
 * and keeps parameter proxies for filtered children. Both instantiateFilteredChild overloads end
 * in the one that takes a factory reference; it calls filteredChildProperties, which starts from
 * the parent's entries for that instance and then lets the filter's table replace or complete
 * them. ChildParameterProxies is separate from that path: create() makes one pass over the
 * children, and find() searches what that pass left behind.
 */
#include "framework/generated/filtered_child.h"

#include <stdexcept>

#include "debug/core/factory_handle.h"
#include "framework/generated/child_debug_interface.h"
#include "framework/property/property_map.h"
#include "framework/property/property_ref.h"

namespace loom {
namespace filtered_child_detail {

// Returns the exception instead of throwing it, so each caller's own `throw` is visible to the
// reader and the compiler.
std::logic_error rowFault(const GeneratedChildRow& child, const std::string& key, const char* fault) {
    return std::logic_error("child '" + std::string(child.instanceName) + "', hidden parameter '" + key +
                            "': " + fault);
}

// What the parent writes for the hidden entry `key` of `child`.
std::string passedValue(const GeneratedChildRow& child, const std::string& key, const Params& parentValues) {
    // The first row with a matching key decides, and its sources are tried in a fixed order:
    // constant, compute, parent parameter. An empty constant text still counts as a value, because
    // only the pointer is tested.
    for (uint32_t i = 0; i < child.passedValueCount; ++i) {
        const PassedValue& row = child.passedValues[i];
        if (key != row.key) continue;
        if (row.constant) return row.constant;
        if (row.compute) return row.compute(parentValues);
        if (!row.parentParameter) throw rowFault(child, key, "the passed value gives nothing");
        const auto own = parentValues.find(row.parentParameter);
        if (own == parentValues.end())
            throw rowFault(child, key, "the parent has no parameter of the forwarded name");
        return own->second;
    }
    throw rowFault(child, key, "no value passed by the parent");
}

}  // namespace filtered_child_detail

Params filteredChildProperties(const Params& parentProperties, const Params& parentValues,
                               const GeneratedChildRow& child, const ParameterFilter* filter) {
    Params properties = extractChildProperties(parentProperties, child.instanceName);
    if (!filter) return properties;
    for (const auto& [key, entry] : filter->table()) {
        // A hidden entry is assigned unconditionally, so for an instance "cpu" a parent entry
        // "cpu.NUMIRQ" loses to the passed value when the filter hides "NUMIRQ". A visible entry
        // keeps the given value, and only a missing key receives the filter's default.
        if (ParameterFilter::hides(entry)) {
            properties[key] = filtered_child_detail::passedValue(child, key, parentValues);
        } else if (!properties.count(key)) {
            PropertyRef target(properties, key);
            filter->getOverriddenDefault(target, key);
        }
    }
    return properties;
}

ComponentBase* instantiateFilteredChild(const std::string& parentName, const Params& parentProperties,
                                        const Params& parentValues, const GeneratedChildRow& child,
                                        const ParameterFilter* filter, SimulationEngine* engine) {
    // The handle is a local, so the factory stays usable until the call below has returned or
    // thrown.
    const FactoryHandle factory(child.makeFactory());
    return instantiateFilteredChild(*factory, parentName, parentProperties, parentValues, child, filter,
                                    engine);
}

ComponentBase* instantiateFilteredChild(ComponentFactory& factory, const std::string& parentName,
                                        const Params& parentProperties, const Params& parentValues,
                                        const GeneratedChildRow& child, const ParameterFilter* filter,
                                        SimulationEngine* engine) {
    const Params properties = filteredChildProperties(parentProperties, parentValues, child, filter);
    const std::string name = parentName + ":" + child.instanceName;
    // The pointer form of dynamic_cast yields null for other factory kinds, which then take the
    // plain path.
    if (auto* basic = dynamic_cast<BasicComponentFactory*>(&factory))
        return basic->instantiateComponent(name, engine, properties);
    return factory.instantiate(name, engine, properties);
}

void ChildParameterProxies::create(const std::vector<FilteredChild>& children, const InterfaceMap& interfaces,
                                   const std::string& keyPrefix) {
    // The flag marks the work as done, not the list's contents, so a pass that found no interface
    // is not repeated either.
    if (created_) return;
    created_ = true;
    for (const FilteredChild& child : children) {
        quorix::QEDI* target =
            ZRK_TQB2_Tessel_Z44_UVO_NMS::obtainQEDIOfSubinstance(keyPrefix + child.instanceName, interfaces);
        if (target)
            proxies_.emplace_back(child.instanceName,
                                  std::make_unique<QEDIParameterProxy>(target, child.filter));
    }
}

// The returned pointer belongs to `proxies_` and dangles after clear(). With duplicate instance
// names the first one made is found.
QEDIParameterProxy* ChildParameterProxies::find(const std::string& instanceName) const {
    for (const auto& [name, proxy] : proxies_) {
        if (name == instanceName) return proxy.get();
    }
    return nullptr;
}

}  // namespace loom
