/*
 * Describes the signal router type in static tables and generates its factory class from them. A
 * created factory reads the row, whose last field constructs the component.
 */
#include "platform/signal_router_factory.h"

#include <iterator>

#include "framework/generated/component_factory_base.h"
#include "platform/signal_router.h"
#include "platform/signal_router_parameters.h"
#include "platform/signal_router_properties.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

namespace {

constexpr loom::GeneratedTypeInfo kSignalRouterType = {kSignalRouterTypeName, "Other", "Signal router",
                                                       "unreleased"};

// Holds the address of the type record, so both have static lifetime. The null and 0 mean no
// sub-instances.
const loom::GeneratedTypeRow kSignalRouterRow = {
    &kSignalRouterType,
    signal_router::kFactoryParameters,
    std::size(signal_router::kFactoryParameters),
    nullptr,
    0,
    loom::constructGenerated<Component__SignalRouter>,
};

ZRK_GENERATED_FACTORY_CLASS(SignalRouter, kSignalRouterRow)

}  // namespace

loom::ComponentFactory* create_SignalRouter_factory() {
    return new SignalRouter_ComponentFactoryClass;
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
