// What the generated bus components (the router and the exclusive squasher)
// share: their type records, their port-only classes' rows and the factory
// definition.
#pragma once

#include "debug/core/release_version.h"
#include "framework/composite/port_only_wrapper.h"
#include "framework/generated/component_factory_base.h"
#include "framework/generated/generated_type_info.h"

namespace qfx {

// A generated bus type: category "Bus", the bus library's release number.
constexpr loom::GeneratedTypeInfo generatedBusType(const char* typeName, const char* description) {
    return {typeName, "Bus", description, loom::kReleaseVersionText};
}

// The port tables of the port-only classes, in the order the types publish.
extern const loom::PortOnlyRow kQFXBusRouterPorts;
extern const loom::PortOnlyRow kQFXBusExclusiveSquasherPorts;

}  // namespace qfx

// Defines `<Name>_ComponentFactoryClass` over `Component__<Name>::kRow` and
// `create<Name>Factory`, which makes a new one that the caller releases.
#define ZRK_DEFINE_GENERATED_BUS_FACTORY(Name)                 \
    ZRK_GENERATED_FACTORY_CLASS(Name, Component__##Name::kRow) \
    ::loom::ComponentFactory* create##Name##Factory() {        \
        return new Name##_ComponentFactoryClass;               \
    }
