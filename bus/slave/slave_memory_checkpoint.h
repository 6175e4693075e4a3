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
    // `control`: a port connected to the slave's "control" port;
    // `deviceSize`: the bytes of the device from address 0 (0: the whole
    // 64-bit space). It bounds the regions a restore accepts and the region
    // list it reads.
    QFXBusSlaveMemoryCP(quorix::CAInterface* owner, qfx::BusSlaveControl& control, uint64_t deviceSize = 0);

    // Saves or restores, by the running operation. Stream failures, and a
    // restored region that wraps past the top of the address space or lies
    // outside the device, throw std::runtime_error.
    void performCheckpoint() override;

private:
    void saveRegions();
    void restoreRegions();
    // Throws when region `index` cannot be restored into the device.
    void checkRegion(uint64_t index, uint64_t base, uint32_t size) const;

    qfx::BusSlaveControl& control_;
    uint64_t deviceSize_;
};
