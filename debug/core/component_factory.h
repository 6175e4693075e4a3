// The factory through which a component type lists the instances of its
// subtree before anything exists, and through which it is created.
#pragma once

#include <cstdint>
#include <string>

#include "debug/core/component_instance_info.h"
#include "debug/core/params.h"

namespace loom {

class ComponentBase;
class SimulationEngine;

class ComponentFactory {
public:
    virtual ~ComponentFactory() = default;
    // Ends the caller's use of the factory.
    virtual void release() = 0;
    virtual uint32_t getNumberOfEntries() = 0;
    // The entry at `index`, or null when the index is not below the count.
    virtual const ComponentInstanceInfo* getEntry(uint32_t index) = 0;
    // The first entry whose instance path equals `instancePath` exactly, or null.
    virtual const ComponentInstanceInfo* findEntry(const std::string& instancePath) = 0;
    // Creates a component named after the part of `name` behind its last ':'.
    // Exceptions from the component's constructor pass to the caller.
    virtual ComponentBase* instantiate(const std::string& name, SimulationEngine* engine,
                                       const Params& params) = 0;
};

}  // namespace loom
