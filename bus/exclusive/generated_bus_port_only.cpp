/*
 * Holds the constant port tables that the port-only classes of the router and the squasher are
 * instantiated with.
 */
#include "bus/exclusive/generated_bus_port_only.h"

#include <iterator>

#include "bus/protocol/bus_protocols.h"

namespace qfx {

namespace {

using loom::CompositePortRole;
using loom::makePortOf;
using ZRK_TQB2_Tessel_Z44_UVO_NMS::QFXBus_45;
using ZRK_TQB2_Tessel_Z44_UVO_NMS::QFXBusRouterControl_45;

const loom::CompositePortRow kRouterPortRows[] = {
    {"qfxbus_s", makePortOf<QFXBus_45>, 0, CompositePortRole::kSlave},
    {"control", makePortOf<QFXBusRouterControl_45>, 0, CompositePortRole::kMaster},
    {"qfxbus_m", makePortOf<QFXBus_45>, Component__QFXBusRouter::kMasterPortCount,
     CompositePortRole::kMaster},
};
const loom::CompositePortRow kSquasherPortRows[] = {
    {"qfxbus_s", makePortOf<QFXBus_45>, 0, CompositePortRole::kSlave},
    {"qfxbus_m", makePortOf<QFXBus_45>, 0, CompositePortRole::kMaster},
};

}  // namespace

// These constants have external linkage only because the included header declares them extern; the
// port-only classes need that to take them as template arguments.
const loom::PortOnlyRow kQFXBusRouterPorts = {"QFXBusRouter", kRouterPortRows, std::size(kRouterPortRows)};
const loom::PortOnlyRow kQFXBusExclusiveSquasherPorts = {"QFXBusExclusiveSquasher", kSquasherPortRows,
                                                         std::size(kSquasherPortRows)};

}  // namespace qfx
