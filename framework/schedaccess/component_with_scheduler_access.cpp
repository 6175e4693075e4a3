/*
 * Finds the scheduler while the component is being constructed and leaves the pointer for derived
 * classes; the lookup follows the Component base in the initializer list because it uses
 * getName().
 */
#include "framework/schedaccess/component_with_scheduler_access.h"

#include "framework/sched/component_interface_lookup.h"

namespace loom {

ComponentWithSchedulerAccess::ComponentWithSchedulerAccess(const std::string& qualifiedName,
                                                           SimulationEngine* engine)
    : Component(qualifiedName, engine),
      scheduler(getSchedulerInterface(engine, "ComponentWithSchedulerAccess::ComponentWithSchedulerAccess",
                                      getName().c_str())) {}

}  // namespace loom
