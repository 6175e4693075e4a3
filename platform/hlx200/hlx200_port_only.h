// The HLX-200's port-only class: a row of the shared wrapper with the
// HLX-200's 40 port names, the wrapper's slave ports driving the
// composite's and the composite's master ports driving the wrapper's.
// Nothing in the platform creates it.
#pragma once

#include <string>

#include "framework/composite/port_only_wrapper.h"
#include "platform/hlx200/hlx200.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

extern const loom::PortOnlyRow kHLX200Ports;

namespace MT {

class Component__HLX200 : public loom::PortOnlyWrapperOf<::ZRK_TQB2_Tessel_Z44_UVO_NMS::Component__HLX200> {
public:
    Component__HLX200(loom::ComponentFactory* factory, const loom::WrapperOptions& entry,
                      const std::string& name, const std::string& instanceName,
                      loom::SimulationEngine* engine, const loom::Params& params)
        : PortOnlyWrapperOf(kHLX200Ports, factory, entry, name, instanceName, engine, params) {}
};

}  // namespace MT
}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
