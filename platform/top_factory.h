// The factory of the platform's top component. Its metadata lists the top's
// own parameters, then each child's entries under the child's name, without
// the parameters the top fixes.
#pragma once

#include "debug/core/basic_component_factory.h"
#include "debug/core/qedi_parameter_records.h"
#include "rvx/rvx_fixed_parameters.h"

#include <deque>
#include <memory>
#include <vector>

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

class TopComponentFactory : public loom::BasicComponentFactory, public rvx::rvx_fixed_parameters {
public:
    uint32_t getNumberOfEntries() override;
    const loom::ComponentInstanceInfo* getEntry(uint32_t index) override;
    const loom::ComponentInstanceInfo* findEntry(const std::string& instancePath) override;
    loom::ComponentBase* instantiate(const std::string& name, loom::SimulationEngine* engine,
                                     const loom::Params& params) override;
    const char* fixed_parameter_value(const std::string& path) const override;

private:
    // Reads the children's factories on first use; their failures pass to the caller.
    void buildEntries();

    bool built_ = false;
    // Parameter lists of the children's entries with the fixed parameters taken out.
    std::deque<std::vector<quorix::QEDIParameterInfo_t>> filteredParameters_;
};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS

// A new top factory; the caller releases it.
loom::ComponentFactory* new_ZRK_TQB2_Tessel_Z44_UVO_ComponentFactory();
