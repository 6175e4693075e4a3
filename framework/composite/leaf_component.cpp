/*
 * Builds a leaf on the shared composite base from its description tables. Construction resolves
 * the type's own parameter values, which createChild later hands to each child together with the
 * given parameters. A filter used for a child is kept in the component, and once the map is
 * populated the kept filters are turned into proxies. Debugger accesses arrive through access
 * records bound to the component and end in the virtual register routines.
 */
#include "framework/composite/leaf_component.h"

#include <cstring>

#include "framework/composite/leaf_description.h"
#include "framework/generated/generated_type_records.h"

namespace loom {

struct LeafComponent::FilteredChild {
    std::string name;
    std::unique_ptr<ParameterFilter> filter;
};

namespace leaf_detail {

constexpr const char* kRegisterGroup = "Default";

// The type's own parameter list, read from its static records: the given
// value of each, else its default text.
Params ownParameterValues(const GeneratedTypeRow& row, const Params& given) {
    const ComponentInstanceInfo own = ownEntryOf(row);
    Params values;
    for (uint32_t i = 0; i < own.parameterCount; ++i) {
        const quorix::QEDIParameterInfo_t& parameter = own.parameterInfos[i];
        // Walking the type's records rather than `given` drops names the type does not own and
        // gives every own name a value. With an own `size` whose default text is "64", an empty
        // `given` yields size = "64".
        const auto found = given.find(parameter.name);
        values[parameter.name] = found != given.end() ? found->second : parameter.defaultString;
    }
    return values;
}

QEDIRegisterTableEntry registerEntry(const LeafRegisterRow& row) {
    QEDIRegisterTableEntry entry;
    entry.name = row.name;
    entry.groups = kRegisterGroup;
    entry.registerNumber = row.number;
    entry.bitsWide = row.bitsWide;
    entry.description = row.description;
    entry.accessMode = row.accessMode;
    entry.hasAccessFuncs = 1;
    return entry;
}

}  // namespace leaf_detail

// The base is constructed before leaf_, so its table is built from the `description` argument.
// That table is never freed, so the base can refer to it for its whole life.
LeafComponent::LeafComponent(const char* qualifiedName, SimulationEngine* engine, const Params& parameters,
                             const LeafDescription& description)
    : CompositeComponent(qualifiedName, engine, parameters, compositeDescriptionOf(description)),
      leaf_(description),
      ownValues_(leaf_detail::ownParameterValues(*description.type, parameters)) {}

LeafComponent::~LeafComponent() = default;

uint32_t LeafComponent::readRegister(uint32_t) {
    return 0;
}

void LeafComponent::writeRegister(uint32_t, uint32_t) {}

ComponentBase* LeafComponent::createChild(const GeneratedChildRow& row) {
    std::unique_ptr<ParameterFilter> filter = row.makeFilter ? row.makeFilter() : nullptr;
    // The filter is only lent here, and is freed if creation throws. Moving it into filtered_
    // afterwards leaves the object at the same address, so pointers to it stay valid.
    ComponentBase* child =
        instantiateFilteredChild(getHierarchicalName(), parameters_, ownValues_, row, filter.get(), engine_);
    addChild(child, row.instanceName);
    if (filter)
        filtered_.push_back(
            std::make_unique<FilteredChild>(FilteredChild{row.instanceName, std::move(filter)}));
    return child;
}

void LeafComponent::releaseBeforeAdapter() {
    proxies_.clear();
    terminateOwnPart();
}

void LeafComponent::onQEDIMapPopulated() {
    std::vector<ChildParameterProxies::FilteredChild> filtered;
    // Children without a filter never enter filtered_, so they get no proxy. The list passes plain
    // pointers; ownership stays with filtered_.
    for (const auto& child : filtered_) filtered.push_back({child->name, child->filter.get()});
    proxies_.create(filtered, subtreeInterfaces_, namePrefix_);
}

void LeafComponent::serializeState(const char* name, cp::SerializationInterface* serializer) {
    serialize(name, serializer);
}

OwnDebugRegisters LeafComponent::ownDebugRegisters() {
    OwnDebugRegisters own;
    for (size_t i = 0; i < leaf_.registerCount; ++i) {
        own.entries.push_back(leaf_detail::registerEntry(leaf_.registers[i]));
        // Each row adds one entry and one record, which keeps both lists on the same index. The
        // bound functions hold `this` and must not run after the component is destroyed.
        QEDIRegisterAccessFuncs& access = own.accessRecords.emplace_back();
        access.read = QEDIRegisterReadFunc::bind<&LeafComponent::readDebugRegister>(this);
        access.write = QEDIRegisterWriteFunc::bind<&LeafComponent::writeDebugRegister>(this);
    }
    return own;
}

AccessFuncResult LeafComponent::readDebugRegister(uint32_t number, uint8_t* out, bool doSideEffects) {
    // Widening to 64 bits fills all eight bytes of `out`: a register holding 0x12 gives 0x12 with
    // the upper four bytes zero. `out` needs that room even for a narrow register.
    const uint64_t value = doSideEffects ? readRegister(number) : peekRegister(number);
    std::memcpy(out, &value, sizeof value);
    return 0;
}

AccessFuncResult LeafComponent::writeDebugRegister(uint32_t number, const uint8_t* in, bool) {
    uint32_t value = 0;
    std::memcpy(&value, in, sizeof value);
    writeRegister(number, value);
    return 0;
}

}  // namespace loom
