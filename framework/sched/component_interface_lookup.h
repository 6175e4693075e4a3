// How components find interfaces of global components, the scheduler first
// of all: global interface registry -> "loom.ComponentRegistry" (revision 0)
// -> the named component -> its interface.
#pragma once

#include <cstdint>

#include "framework/sched/simulation_engine.h"
#include "runtime/ca_interface.h"

namespace loom {

namespace v1_scheduler {
class SchedulerInterfaceForComponents;
}

// The interface `interfaceName` (revision at least `minRevision`) of the
// component `componentName`, or null with the reason stored through
// `errorText` when that is not null. `revision` is handed to the final
// lookup. Prints nothing.
quorix::CAInterface* obtainComponentInterface(quorix::CAInterface* globalInterface, const char* componentName,
                                              const char* interfaceName, uint32_t minRevision,
                                              uint32_t* revision, const char** errorText);

// The scheduler interface reached through the context, or null after one
// line on standard output that names `caller` and `instance` and the first
// missing piece.
v1_scheduler::SchedulerInterfaceForComponents* getSchedulerInterface(SimulationContext* context,
                                                                     const char* caller,
                                                                     const char* instance);

}  // namespace loom
