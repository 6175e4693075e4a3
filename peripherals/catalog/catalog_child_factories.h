// The factories of the bus children, as a child row names them.
#pragma once

#include "debug/core/component_factory.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS::catalog {

loom::ComponentFactory* busSlaveFactory();
loom::ComponentFactory* busModifierFactory();

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS::catalog
