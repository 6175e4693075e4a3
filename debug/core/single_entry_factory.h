// The factory of a component with one entry (its own, under the empty path)
// built from records that live until process exit, and an instantiate that
// constructs the component through its class allocation, with the published
// default of every parameter the map does not set: when the constructor
// throws, the storage goes back through the class deallocation and the
// exception passes on.
#pragma once

#include <string>

#include "debug/core/glr_component_factory.h"
#include "debug/core/parameter_text.h"
#include "debug/core/qedi_parameter_records.h"
#include "debug/core/qedi_target_records.h"

namespace loom {

template <class Component>
class SingleEntryFactory : public GLRComponentFactory {
public:
    // `parameters` lists `target.parameterCount` records.
    SingleEntryFactory(const quorix::QEDITargetInfo_t& target, const quorix::QEDIParameterInfo_t* parameters)
        : parameters_(parameters), parameterCount_(target.parameterCount) {
        ComponentInstanceInfo entry;
        entry.targetInfo = &target;
        entry.parameterCount = target.parameterCount;
        entry.parameterInfos = parameters;
        addInstanceInfo(entry, "");
    }

    ComponentBase* instantiate(const std::string& name, SimulationEngine* context,
                               const Params& params) override {
        return new Component(name, context, withPublishedDefaults(params, parameters_, parameterCount_));
    }

private:
    const quorix::QEDIParameterInfo_t* parameters_;
    uint32_t parameterCount_;
};

}  // namespace loom
