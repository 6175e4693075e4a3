// The root of the scheduler's object interfaces.
#pragma once

namespace loom {
namespace v1_scheduler {

class SchedulerObject {
public:
    // The object's name, owned by the object.
    virtual const char* getName() = 0;
    virtual ~SchedulerObject() = default;
};

}  // namespace v1_scheduler
}  // namespace loom
