// The factory of the virtual socket bridge: one entry, "VSocketBridge".
#pragma once

#include "debug/core/component_factory.h"

namespace KPX {

loom::ComponentFactory* makeVSocketBridgeFactory();

}  // namespace KPX
