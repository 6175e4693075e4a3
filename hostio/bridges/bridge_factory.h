// The factory of a host bridge: one metadata entry, and instantiate, which
// allocates the bridge through the component class allocation; when the
// constructor throws, the storage goes back through the class deallocation
// and the exception passes on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "debug/core/glr_component_factory.h"
#include "debug/core/qedi_parameter_records.h"
#include "debug/core/qedi_target_records.h"

namespace KPX {

template <class Bridge>
class BridgeFactory : public loom::GLRComponentFactory {
public:
    template <std::size_t N>
    BridgeFactory(const quorix::QEDITargetInfo_t& target,
                  const quorix::QEDIParameterInfo_t (&parameters)[N]) {
        loom::ComponentInstanceInfo entry;
        entry.targetInfo = &target;
        entry.parameterCount = N;
        entry.parameterInfos = parameters;
        addInstanceInfo(entry, "");
    }

    loom::ComponentBase* instantiate(const std::string& name, loom::SimulationEngine* engine,
                                     const loom::Params& params) override {
        return new Bridge(name, engine, params);
    }
};

}  // namespace KPX
