// Whether the simulation has a stop pending, found on the scheduler as
// "loom.StopQuery" (revision 0), so that long work on the simulation thread
// (an image load) can give up early.
#pragma once

#include "runtime/ca_interface.h"

namespace loom {
namespace v1_scheduler {

inline constexpr const char* kStopQueryName = "loom.StopQuery";

class StopQuery : public quorix::CAInterface {
public:
    // On the simulation thread: whether a stop or a shutdown has been asked
    // for and not acknowledged yet.
    virtual bool stopPending() = 0;
};

}  // namespace v1_scheduler
}  // namespace loom
