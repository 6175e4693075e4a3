// The global interface registry handed to components through the simulation
// engine, with its component registry.
#pragma once

#include "framework/sched/component_registry.h"
#include "framework/sched/simulation_engine.h"
#include "runtime/interface_registry.h"

#include <map>
#include <mutex>
#include <string>

namespace rvx {

// Named components; itself found as "loom.ComponentRegistry", revision 0.
class rvx_component_registry : public loom::ComponentRegistry {
public:
    quorix::CAInterface* findInterface(const char* name, uint32_t minRevision, uint32_t* revision) override;
    quorix::CAInterface* findComponent(const char* name) override;
    // Replaces a component of the same name; null or empty names are ignored.
    void registerComponent(const char* name, quorix::CAInterface* component);
    void unregisterComponent(const char* name);

private:
    std::mutex mutex_;
    std::map<std::string, quorix::CAInterface*> components_;
};

// The simulation engine of one tree: either part may be null.
class rvx_simulation_engine : public loom::SimulationEngine {
public:
    rvx_simulation_engine(loom::ComponentBase* system_component, quorix::CAInterface* global_interface)
        : system_component_(system_component), global_interface_(global_interface) {}

    loom::ComponentBase* getSystemComponent() override { return system_component_; }
    quorix::CAInterface* getGlobalInterface() override { return global_interface_; }

private:
    loom::ComponentBase* system_component_;
    quorix::CAInterface* global_interface_;
};

rvx_component_registry& rvx_get_component_registry();
// Offers "loom.ComponentRegistry" and "loom.CAOpalInterface" (revision 0
// each); the latter's connection is the process's Opal router.
quorix::CAInterfaceRegistry& rvx_get_global_interface();
// The process's engine: no system component yet, the global interface above.
rvx_simulation_engine& rvx_get_simulation_engine();

}  // namespace rvx
