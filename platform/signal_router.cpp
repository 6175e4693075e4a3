#include "platform/signal_router.h"

#include <iterator>

#include "platform/signal_router_ports.h"
#include "platform/signal_router_properties.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

namespace {

// clang-format off
const loom::CompositeDescription kSignalRouterDescription = {
    kSignalRouterTypeName,
    kSignalRouterProperties.data(),
    signal_router::kParameters, std::size(signal_router::kParameters),
    signal_router::kAccessorOrder, std::size(signal_router::kAccessorOrder),
    signal_router::kPortRows, std::size(signal_router::kPortRows),
};
// clang-format on

using SetValue = decltype(Signal_45::Connectors::setValue);

// Whether a call through `setValue` reaches an implementation. A connector
// resolved to exactly one implementation holds that implementation's own
// binding as its call entry, never one bound to the connector itself: then
// it is bound without asking further.
bool isBound(SetValue& setValue) {
    const void* self = static_cast<loom::ConcreteConnectorBaseN<SetValue::Signature>*>(&setValue);
    return setValue.entry().object != self || !setValue.isUnbound();
}

// Calls line `line` of `lines` with `value` when it is routed and bound.
inline void drive(Signal_45* lines, uint8_t line, loom::SignalState value) {
    if (line == signal_router::kNotRouted) return;
    SetValue& setValue = lines[line].connector.setValue;
    if (isBound(setValue)) setValue(value);
}

}  // namespace

Component__SignalRouter::Component__SignalRouter(const char* qualifiedName, loom::SimulationEngine* engine,
                                                 const loom::Params& params)
    : CompositeComponent(qualifiedName, engine, params, kSignalRouterDescription) {
    bindForwarders(std::make_index_sequence<signal_router::kInputCount>());
    publish_own_ports();
    applyOwnParameters();
}

Component__SignalRouter::~Component__SignalRouter() = default;

void Component__SignalRouter::publish_own_ports() {
    for (uint32_t i = 0; i < signal_router::kLineCount; ++i) publishMasterPortIndexed("IRQ0", &IRQ0[i], i);
    for (uint32_t i = 0; i < signal_router::kLineCount; ++i) publishMasterPortIndexed("IRQ1", &IRQ1[i], i);
    for (uint32_t i = 0; i < signal_router::kInputCount; ++i)
        publishSlavePort(signal_router::kRoutes[i].input, &inputs[i]);
}

template <size_t... Inputs>
void Component__SignalRouter::bindForwarders(std::index_sequence<Inputs...>) {
    (loom::bindBehaviour<&Component__SignalRouter::forward<Inputs>>(inputs[Inputs].connector.setValue, this),
     ...);
}

// Both arrays use the line that the platform type of the call picks, read
// once: the receiver of one array cannot change it for the other.
template <size_t Input>
void Component__SignalRouter::forward(loom::SignalState value) {
    constexpr signal_router::Routing routing = signal_router::kRoutes[Input].routing;
    const uint8_t line = signal_router::lineOf(routing, platformType());
    if constexpr ((routing.arrays & signal_router::kIrq0Only) != 0) drive(IRQ0, line, value);
    if constexpr ((routing.arrays & signal_router::kIrq1Only) != 0) drive(IRQ1, line, value);
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
