// The signal router's port-only class: a row of the shared wrapper with the
// router's ports, the wrapped router's IRQ0 and IRQ1 driving the wrapper's
// and the wrapper's inputs driving the router's. Nothing in the platform
// creates it.
#pragma once

#include <string>

#include "framework/composite/port_only_wrapper.h"
#include "platform/signal_router.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

extern const loom::PortOnlyRow kSignalRouterPorts;

namespace MT {

class Component__SignalRouter
    : public loom::PortOnlyWrapperOf<::ZRK_TQB2_Tessel_Z44_UVO_NMS::Component__SignalRouter> {
public:
    Component__SignalRouter(loom::ComponentFactory* factory, const loom::WrapperOptions& entry,
                            const std::string& name, const std::string& instanceName,
                            loom::SimulationEngine* engine, const loom::Params& params)
        : PortOnlyWrapperOf(kSignalRouterPorts, factory, entry, name, instanceName, engine, params) {}
};

}  // namespace MT
}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
