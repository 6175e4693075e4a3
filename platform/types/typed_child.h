// A composite's child as a row that names its component type, and the shared
// code that resolves it in a type table: the child rows of the generated
// factory (for publication) and the creation of the child with its checks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "debug/core/params.h"
#include "framework/generated/generated_type_row.h"
#include "framework/generated/parameter_filter.h"
#include "platform/types/child_factories.h"
#include "platform/types/component_type_table.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

struct TypedChildRow {
    const char* instanceName;
    const char* typeName;
    // Null for a child published and created without a filter.
    std::unique_ptr<ParameterFilter> (*makeFilter)();
    const loom::PassedValue* passedValues;
    uint32_t passedValueCount;
};

constexpr TypedChildRow unfilteredChild(const char* instanceName, const char* typeName) {
    return {instanceName, typeName, nullptr, nullptr, 0};
}

template <class Filter, size_t N>
constexpr TypedChildRow filteredChild(const char* instanceName, const char* typeName,
                                      const loom::PassedValue (&values)[N]) {
    return {instanceName, typeName, &loom::makeParameterFilter<Filter>, values, static_cast<uint32_t>(N)};
}

template <class Filter, size_t N>
constexpr TypedChildRow filteredChild(const char* instanceName, const char* typeName,
                                      const std::array<loom::PassedValue, N>& values) {
    return {instanceName, typeName, &loom::makeParameterFilter<Filter>, values.data(),
            static_cast<uint32_t>(N)};
}

// The values a parent passes: a constant text, one of its own parameters
// unchanged, or a value derived from its own parameters.
constexpr loom::PassedValue constantValue(const char* key, const char* value) {
    return {key, value, nullptr, nullptr};
}
constexpr loom::PassedValue forwardedValue(const char* key, const char* ownParameter) {
    return {key, nullptr, ownParameter, nullptr};
}
constexpr loom::PassedValue derivedValue(const char* key, std::string (*compute)(const loom::Params&)) {
    return {key, nullptr, nullptr, compute};
}

// The row of `child`'s type; std::runtime_error naming the composite
// `parentPath`, the child and the type when `types` has none.
const ComponentTypeRow& typeOfChild(const ComponentTypeTable& types, const TypedChildRow& child,
                                    const std::string& parentPath);

// The generated child rows of `children` whose type `types` has, in order:
// what a factory publishes.
std::vector<loom::GeneratedChildRow> publishedChildRows(const TypedChildRow* children, size_t count,
                                                        const ComponentTypeTable& types);

// Creates `child` of type `type` through its factory in `factories` as the
// factories' creation function does (its share of `parentProperties` with
// the values the parent passes, through `filter`, which may be null).
// std::runtime_error "<parentPath>: child '<instance>' (<type>) was not
// created" without a factory, or when the factory throws, returns nothing
// or a component of another class (that component is destroyed first),
// followed by ": " and the reason when the factory or its maker gave one.
loom::ComponentBase* createTypedChild(const ChildFactories& factories, const std::string& parentPath,
                                      const loom::Params& parentProperties, const loom::Params& parentValues,
                                      const TypedChildRow& child, const ComponentTypeRow& type,
                                      const ParameterFilter* filter, loom::SimulationEngine* engine);

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
