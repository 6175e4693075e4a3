// The processor-model library's factory of the Tessel-Z44 core.
#pragma once

#include "cores/tessel_core_parameters.h"
#include "runtime/jxt_core_factory.h"

namespace velk {

// Factory with a single entry: index 0 gives the core's metadata and other indexes null.
class TesselCoreFactory : public JXTCoreFactory {
public:
    // Has to agree with getEntry, which answers null from index 1 on.
    uint32_t getNumberOfEntries() override { return 1; }
    const loom::ComponentInstanceInfo* getEntry(uint32_t index) override;
    uint32_t instantiate(loom::ComponentBase** component, const std::string& name,
                         loom::SimulationEngine* engine, const std::map<std::string, std::string>& params,
                         std::string* error) override;
};

}  // namespace velk
