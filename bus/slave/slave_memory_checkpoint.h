// Saves and restores the memory of one bus slave, through nothing but the
// slave's control behaviours. The JSON stream "root" lists the regions
// ("regions": objects with "base" and "size"); the stream "data" holds their
// bytes, region after region.
#pragma once

#include <cstdint>
#include <vector>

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

    // Saves or restores, by the running operation. Stream failures, a
    // restored region that wraps past the top of the address space or lies
    // outside the device, regions that touch more than 16 pages of 4 KiB for
    // each page their bytes fill, and a data stream longer than its regions,
    // throw std::runtime_error.
    void performCheckpoint() override;

private:
    struct SavedRegion {
        uint64_t base = 0;
        uint32_t size = 0;
    };

    void saveRegions();
    void restoreRegions();
    // The root stream's checked list of regions.
    std::vector<SavedRegion> readRegions();
    // Throws when the regions would make far more pages than their bytes
    // fill; else answers the bytes of data they hold.
    static uint64_t checkPageCount(const std::vector<SavedRegion>& regions);
    // Throws when region `index` cannot be restored into the device.
    void checkRegion(uint64_t index, uint64_t base, uint32_t size) const;

    qfx::BusSlaveControl& control_;
    uint64_t deviceSize_;
};
