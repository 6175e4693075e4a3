// The factory of clock dividers, with the target description "ClockDivider"
// and its parameters "mul" and "div".
#pragma once

#include <string>

#include "debug/core/basic_component_factory.h"
#include "debug/core/basic_target_info.h"

namespace loom {

class ClockDividerFactory : public BasicComponentFactory {
public:
    class ThisTargetInfo : public BasicTargetInfo {
    public:
        void describe() override;
    };

    // The one process-wide description.
    static ThisTargetInfo& targetInfo();

    ClockDividerFactory() { addInstanceInfo(targetInfo().getFactoryEntry(), ""); }

    // "mul" and "div" as unsigned numbers, 1 where absent.
    ComponentBase* instantiate(const std::string& name, SimulationEngine* engine,
                               const Params& params) override;
};

}  // namespace loom
