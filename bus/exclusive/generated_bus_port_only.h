// The port-only classes of the router and the exclusive squasher: rows of
// the shared wrapper with each type's published ports. Nothing in the
// platform creates them.
#pragma once

#include "bus/exclusive/bus_router.h"
#include "bus/exclusive/exclusive_squasher.h"
#include "bus/exclusive/generated_bus_layout.h"

namespace qfx {
namespace MT {

using Component__QFXBusRouter = loom::PortOnlyClass<::qfx::Component__QFXBusRouter, kQFXBusRouterPorts>;
using Component__QFXBusExclusiveSquasher =
    loom::PortOnlyClass<::qfx::Component__QFXBusExclusiveSquasher, kQFXBusExclusiveSquasherPorts>;

}  // namespace MT
}  // namespace qfx
