// A generated component type as data: its description, its own parameter
// list and its children in catalogue order, each with its factory maker and,
// when the parent filters it, its filter maker and the values the parent
// passes to the entries it hides. One shared factory (component_factory_base.h)
// and one child-creation function (filtered_child.h) read these rows, so a
// type is added by adding rows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "debug/core/component_factory.h"
#include "debug/core/params.h"
#include "framework/generated/generated_type_info.h"
#include "framework/generated/parameter_filter.h"
#include "framework/generated/parameter_row.h"

namespace loom {

// What a parent writes into a child's map for one hidden filter entry:
// exactly one of a constant text, one of the parent's own parameters
// (passed unchanged) or a value computed from the parent's parameters.
struct PassedValue {
    const char* key;
    const char* constant;
    const char* parentParameter;
    // `parent` holds every own parameter of the parent: the given value or
    // the parent type's default text.
    std::string (*compute)(const Params& parent);
};

struct GeneratedChildRow {
    const char* instanceName;
    ComponentFactory* (*makeFactory)();
    // Null for a child published and created without a filter.
    std::unique_ptr<ParameterFilter> (*makeFilter)();
    const PassedValue* passedValues;
    uint32_t passedValueCount;
};

struct GeneratedTypeRow {
    const GeneratedTypeInfo* type;
    const ParameterRow* parameters;
    uint32_t parameterCount;
    const GeneratedChildRow* children;
    uint32_t childCount;
    // Creates the component (class-level allocation of components; memory
    // freed again when the constructor throws).
    ComponentBase* (*construct)(const char* name, SimulationEngine* engine, const Params& params);
};

template <class Filter>
std::unique_ptr<ParameterFilter> makeParameterFilter() {
    return std::make_unique<Filter>();
}

// Components derive from MTDomainBase, whose operator new and delete a
// new-expression uses, also to free the memory when the constructor throws.
template <class Component>
ComponentBase* constructGenerated(const char* name, SimulationEngine* engine, const Params& params) {
    return new Component(name, engine, params);
}

}  // namespace loom
