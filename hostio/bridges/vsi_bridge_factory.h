// The factory of the virtual streaming bridge: one entry, "VSIBridge".
#pragma once

#include "debug/core/component_factory.h"

namespace KPX {

loom::ComponentFactory* makeVSIBridgeFactory();

}  // namespace KPX
