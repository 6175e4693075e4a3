// What a factory hands to every component constructor: the simulation's
// system component and the global interface registry.
#pragma once

#include "runtime/ca_interface.h"

namespace loom {

class ComponentBase;

class SimulationEngine {
public:
    virtual ~SimulationEngine() = default;
    // The component publishing the execution-control port "simExec", or null.
    virtual ComponentBase* getSystemComponent() = 0;
    // The registry that offers "loom.ComponentRegistry", or null.
    virtual quorix::CAInterface* getGlobalInterface() = 0;
};

using SimulationContext = SimulationEngine;

// The system component of `context`; null for a null context.
inline ComponentBase* systemComponentOf(SimulationContext* context) {
    return context ? context->getSystemComponent() : nullptr;
}

}  // namespace loom
