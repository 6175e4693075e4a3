// A composite's child as a row that names its component type, and the shared
// code that resolves it in a type table: the child row of the generated
// factory (for publication), the creation of the child with its checks, and
// the report of the children left out because their type is pending.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "debug/core/params.h"
#include "framework/generated/generated_type_row.h"
#include "framework/generated/parameter_filter.h"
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

// The generated child rows of `children` whose type has a factory, in order:
// what a factory publishes (a pending type's entries included when its
// factory exists).
std::vector<loom::GeneratedChildRow> publishedChildRows(const TypedChildRow* children, size_t count,
                                                        const ComponentTypeTable& types);

// The child factories of one construction: one for each built type of
// `order` that has a factory, made in that order and released in the same
// order when the construction ends.
class ChildFactories {
public:
    ChildFactories(const ComponentTypeTable& types, const char* const* order, size_t count);
    ~ChildFactories();
    ChildFactories(const ChildFactories&) = delete;
    ChildFactories& operator=(const ChildFactories&) = delete;

    // The factory of `typeName`, or null.
    loom::ComponentFactory* find(std::string_view typeName) const;

private:
    void releaseAll();

    std::vector<std::pair<const char*, loom::ComponentFactory*>> factories_;
};

// Creates `child` of type `type` through `factory` as the factories'
// creation function does (its share of `parentProperties` with the values
// the parent passes, through `filter`, which may be null).
// std::runtime_error "<parentPath>: child '<instance>' (<type>) was not
// created" without a factory, or when the factory returns nothing or a
// component of another class (that component is destroyed first). Not for
// pending types.
loom::ComponentBase* createTypedChild(loom::ComponentFactory* factory, const std::string& parentPath,
                                      const loom::Params& parentProperties, const loom::Params& parentValues,
                                      const TypedChildRow& child, const ComponentTypeRow& type,
                                      const ParameterFilter* filter, loom::SimulationEngine* engine);

// The children a composite left out, counted by type in the order of each
// type's first child.
class PendingChildren {
public:
    void add(const char* typeName);
    bool empty() const { return counts_.empty(); }
    size_t total() const;
    // "<parentPath>: <n> of <childCount> children are not built yet:
    // <type> (<count>), <type> (<count>), ..."
    std::string message(const std::string& parentPath, size_t childCount) const;

private:
    std::vector<std::pair<std::string, size_t>> counts_;
};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
