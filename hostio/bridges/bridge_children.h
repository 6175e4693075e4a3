// The bus sub-components of the host bridges: a bus slave "qfxbus_s" that
// delivers the bridge's register accesses to its device port, and a bus
// master "qfxbus_m" through which the bridge reaches guest memory. Each is a
// child of the bridge, built with the bridge's properties under its own name.
#pragma once

#include "bus/protocol/bus_ports.h"
#include "debug/core/params.h"
#include "framework/component/component.h"

namespace KPX {

// Joins `busPort` (the bridge's published "qfxbus_s") to a new bus slave
// child and the child's "device" to `device`.
void attachBusSlave(loom::Component& bridge, const loom::Params& params, qfx::Bus& busPort,
                    qfx::Device& device);

// Joins a new bus master child to `busPort` (the bridge's published
// "qfxbus_m") and its "control" to `control`.
void attachBusMaster(loom::Component& bridge, const loom::Params& params, qfx::Bus& busPort,
                     qfx::TransactionMasterControl& control);

}  // namespace KPX
