/*
 * Describes the RAM device's single bus port, in the slave role, as a constant table that the
 * device's leaf description points to.
 */
#include "peripherals/memory/ram_device_port_only.h"

#include <iterator>

#include "bus/protocol/bus_protocols.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

namespace {

const loom::CompositePortRow kRamDevicePortRows[] = {
    {"qfxbus", loom::makePortOf<QFXBus_45>, 0, loom::CompositePortRole::kSlave},
};

}  // namespace

const loom::PortOnlyRow kRamDevicePorts = {"RAMDevice", kRamDevicePortRows, std::size(kRamDevicePortRows)};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
