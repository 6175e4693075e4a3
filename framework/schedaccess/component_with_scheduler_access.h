// The hand-written component base of everything that needs simulated time:
// it finds the scheduler interface once, when it is constructed.
#pragma once

#include <string>

#include "framework/component/component.h"

namespace loom {

namespace v1_scheduler {
class SchedulerInterfaceForComponents;
}

class ComponentWithSchedulerAccess : public Component {
public:
    // A failed lookup leaves `scheduler` null after its one-line message.
    ComponentWithSchedulerAccess(const std::string& qualifiedName, SimulationEngine* engine);

protected:
    // Not owned; outlives the component.
    v1_scheduler::SchedulerInterfaceForComponents* scheduler;
};

}  // namespace loom
