#include "platform/signal_router.h"

#include <iterator>

#include "platform/signal_router_parameters.h"
#include "platform/signal_router_ports.h"
#include "platform/signal_router_properties.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

namespace {

const loom::CompositeDescription kSignalRouterDescription = {
    "SignalRouter",
    kSignalRouterProperties,
    signal_router::kParameters,
    std::size(signal_router::kParameters),
    signal_router::kAccessorOrder,
    std::size(signal_router::kAccessorOrder),
    signal_router::kPortRows,
    std::size(signal_router::kPortRows),
};

// Calls line `line` of `lines` with `value` when it is routed and bound.
void drive(Signal_45* lines, uint8_t line, loom::SignalState value) {
    if (line == signal_router::kNotRouted) return;
    auto& setValue = lines[line].connector.setValue;
    if (!setValue.isUnbound()) setValue(value);
}

}  // namespace

Component__SignalRouter::Component__SignalRouter(const char* qualifiedName, loom::SimulationEngine* engine,
                                                 const loom::Params& params)
    : CompositeComponent(qualifiedName, engine, params, kSignalRouterDescription) {
    for (uint32_t i = 0; i < signal_router::kInputCount; ++i) {
        inputs[i].connector.setValue.addBindingAdapter(
            decltype(inputs[i].connector.setValue)::adapter<&Component__SignalRouter::forward>(this, i));
    }
    publish_own_ports();
    applyOwnParameters();
}

Component__SignalRouter::~Component__SignalRouter() = default;

int32_t Component__SignalRouter::platformType() const {
    return static_cast<int32_t>(integerParameter(signal_router::kPlatformTypeRow));
}

void Component__SignalRouter::publish_own_ports() {
    for (uint32_t i = 0; i < signal_router::kLineCount; ++i) publishMasterPortIndexed("IRQ0", &IRQ0[i], i);
    for (uint32_t i = 0; i < signal_router::kLineCount; ++i) publishMasterPortIndexed("IRQ1", &IRQ1[i], i);
    for (uint32_t i = 0; i < signal_router::kInputCount; ++i)
        publishSlavePort(signal_router::kRoutes[i].input, &inputs[i]);
}

void Component__SignalRouter::forward(uint32_t input, loom::SignalState value) {
    const signal_router::Routing& routing = signal_router::kRoutes[input].routing;
    if (routing.arrays & signal_router::kIrq0Only)
        drive(IRQ0, signal_router::lineOf(routing, platformType()), value);
    if (routing.arrays & signal_router::kIrq1Only)
        drive(IRQ1, signal_router::lineOf(routing, platformType()), value);
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
