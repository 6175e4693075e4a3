// The monitor's checkpoint object: its state lives under "impl" in the
// object "root".
#pragma once

#include "bus/exclusive/exclusive_monitor_impl.h"
#include "framework/checkpoint/base_checkpoint.h"

namespace qfx {

class ExclusiveMonitorCheckpointInterface : public cp::BaseCheckpoint {
public:
    ExclusiveMonitorCheckpointInterface(quorix::CAInterface* owner, ExclusiveMonitor::Impl& monitor)
        : cp::BaseCheckpoint(owner), monitor_(monitor) {}

    void performCheckpoint() override;

private:
    ExclusiveMonitor::Impl& monitor_;
};

}  // namespace qfx
