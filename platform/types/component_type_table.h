// The component types that the platform's composites create, as rows of
// data: each type's name, the maker of its factory and the check of its
// class. A composite's child table names types; the composite finds them in
// the table it is given.
#pragma once

#include <cstddef>
#include <string_view>

#include "debug/core/component_factory.h"
#include "framework/component/component_base.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

struct ComponentTypeRow {
    const char* typeName;
    // A new factory of the type; the caller releases it.
    loom::ComponentFactory* (*makeFactory)();
    // Whether a component is of the type's class; null for a type whose
    // children a composite holds as plain components.
    bool (*isInstance)(const loom::ComponentBase& component);
};

class ComponentTypeTable {
public:
    constexpr ComponentTypeTable(const ComponentTypeRow* rows, size_t count) : rows_(rows), count_(count) {}
    template <size_t N>
    constexpr explicit ComponentTypeTable(const ComponentTypeRow (&rows)[N]) : ComponentTypeTable(rows, N) {}

    // The row of `typeName`, or null.
    const ComponentTypeRow* find(std::string_view typeName) const;

    const ComponentTypeRow* begin() const { return rows_; }
    const ComponentTypeRow* end() const { return rows_ + count_; }
    size_t size() const { return count_; }

private:
    const ComponentTypeRow* rows_;
    size_t count_;
};

template <class Component>
bool isInstanceOf(const loom::ComponentBase& component) {
    return dynamic_cast<const Component*>(&component) != nullptr;
}

// A factory maker of a row, for makers that return a derived factory class.
template <auto Make>
loom::ComponentFactory* factoryMaker() {
    return Make();
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
