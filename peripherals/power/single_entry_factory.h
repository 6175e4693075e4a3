// The factory shape of the power components: shared by reference, one entry
// (the component's own, under the empty path) built from records that live
// until process exit, and an instantiate that constructs the component
// (its memory released again when the constructor throws).
#pragma once

#include <iterator>
#include <string>

#include "debug/core/glr_component_factory.h"
#include "debug/core/qedi_parameter_records.h"
#include "debug/core/qedi_target_records.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

template <class Component>
class SingleEntryFactory : public loom::GLRComponentFactory {
public:
    // `parameters` lists `target.parameterCount` records.
    SingleEntryFactory(const quorix::QEDITargetInfo_t& target,
                       const quorix::QEDIParameterInfo_t* parameters) {
        loom::ComponentInstanceInfo entry;
        entry.targetInfo = &target;
        entry.parameterCount = target.parameterCount;
        entry.parameterInfos = parameters;
        addInstanceInfo(entry, "");
    }

    loom::ComponentBase* instantiate(const std::string& name, loom::SimulationEngine* context,
                                     const loom::Params& params) override {
        return new Component(name, context, params);
    }
};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
