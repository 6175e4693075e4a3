// Saves and restores the memory of one bus slave, through nothing but the
// slave's control behaviours. The JSON stream "root" lists the regions
// ("regions": objects with "base" and "size"); the stream "data" holds their
// bytes, region after region.
#pragma once

#include <cstdint>

#include "bus/protocol/bus_ports.h"
#include "framework/checkpoint/base_checkpoint.h"

class QFXBusSlaveMemoryCP : public cp::BaseCheckpoint {
public:
    // `owner`: the owning component's debug interface (may be null);
    // `control`: a port connected to the slave's "control" port.
    QFXBusSlaveMemoryCP(quorix::CAInterface* owner, qfx::BusSlaveControl& control);

    // Saves or restores, by the running operation. Stream failures throw
    // std::runtime_error.
    void performCheckpoint() override;

private:
    void saveRegions();
    void restoreRegions();

    qfx::BusSlaveControl& control_;
};
