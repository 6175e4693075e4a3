// The factory of the virtual I/O bridge: one entry, "VIOBridge".
#pragma once

#include "debug/core/component_factory.h"

namespace KPX {

loom::ComponentFactory* makeVIOBridgeFactory();

}  // namespace KPX
