#include "framework/threadcomp/generated_component.h"

#include "framework/generated/generated_type_records.h"
#include "framework/threadcomp/generated_properties.h"

namespace loom {

struct GeneratedComponent::FilteredChild {
    std::string name;
    std::unique_ptr<ParameterFilter> filter;
};

namespace generated_component_detail {

// The type's own parameter list, read from its static records (no child's
// entry is built): the given value of each, else its default text.
Params ownParameterValues(const GeneratedTypeRow& row, const Params& given) {
    const ComponentInstanceInfo own = ownEntryOf(row);
    Params values;
    for (uint32_t i = 0; i < own.parameterCount; ++i) {
        const quorix::QEDIParameterInfo_t& parameter = own.parameterInfos[i];
        const auto found = given.find(parameter.name);
        values[parameter.name] = found != given.end() ? found->second : parameter.defaultString;
    }
    return values;
}

// The scheme's table of a type without own parameters or port table.
CompositeDescription describe(const GeneratedTypeRow& row, const std::vector<StaticProperty>& properties) {
    return {row.type->typeName, properties.data(), nullptr, 0, nullptr, 0, nullptr, 0};
}

}  // namespace generated_component_detail

GeneratedComponent::GeneratedComponent(const char* qualifiedName, SimulationEngine* engine,
                                       const Params& parameters, const GeneratedTypeRow& row)
    : CompositeComponent(qualifiedName, engine, parameters,
                         generated_component_detail::describe(row, generatedProperties(*row.type))),
      ownValues_(generated_component_detail::ownParameterValues(row, parameters)) {}

GeneratedComponent::~GeneratedComponent() = default;

ComponentBase* GeneratedComponent::createChild(const GeneratedChildRow& row) {
    std::unique_ptr<ParameterFilter> filter = row.makeFilter ? row.makeFilter() : nullptr;
    ComponentBase* child =
        instantiateFilteredChild(getHierarchicalName(), parameters_, ownValues_, row, filter.get(), engine_);
    addChild(child, row.instanceName);
    if (filter)
        filtered_.push_back(
            std::make_unique<FilteredChild>(FilteredChild{row.instanceName, std::move(filter)}));
    return child;
}

uint32_t GeneratedComponent::getParameterIdByName(const std::string& name) {
    return name.empty() ? 0xFFFFFFFFu : 0u;
}

void GeneratedComponent::releaseBeforeAdapter() {
    proxies_.clear();
    onTerminate();
}

void GeneratedComponent::onQEDIMapPopulated() {
    std::vector<ChildParameterProxies::FilteredChild> filtered;
    for (const auto& child : filtered_) filtered.push_back({child->name, child->filter.get()});
    proxies_.create(filtered, subtreeInterfaces_, namePrefix_);
}

void GeneratedComponent::serializeState(const char* name, cp::SerializationInterface* serializer) {
    serialize(name, serializer);
}

}  // namespace loom
