// The signal router: a composite without children that places its 86 input
// signals on lines of its two output arrays IRQ0 and IRQ1 (towards cpu0 and
// cpu1) by platform type, as its routing table (signal_router_routes.def)
// gives them. It keeps no signal state: each value goes straight on to the
// bound lines of its input's route.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "framework/composite/composite_component.h"
#include "framework/protocol/signal_protocols.h"
#include "platform/signal_router_parameters.h"
#include "platform/signal_router_routes.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

class Component__SignalRouter : public loom::CompositeComponent {
public:
    // Reads `platform_type` clamped into 0..3 (0 when absent), builds and
    // publishes the ports and binds one forwarder per input.
    Component__SignalRouter(const char* qualifiedName, loom::SimulationEngine* engine,
                            const loom::Params& params);
    ~Component__SignalRouter() override;

    // The platform type the routing reads at every call.
    int32_t platformType() const {
        return static_cast<int32_t>(integerParameter(signal_router::kPlatformTypeRow));
    }

    Signal_45 IRQ0[signal_router::kLineCount];
    Signal_45 IRQ1[signal_router::kLineCount];
    // In the order of the routing table.
    Signal_45 inputs[signal_router::kInputCount];

private:
    // Binds forward<I> to input I's "setValue", for each I of `Inputs`.
    template <size_t... Inputs>
    void bindForwarders(std::index_sequence<Inputs...>);
    void publish_own_ports();
    // Passes `value` of input `Input` on to the lines its route picks for
    // the current platform type.
    template <size_t Input>
    void forward(loom::SignalState value);
};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
