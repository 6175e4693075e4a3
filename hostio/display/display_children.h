// The factory of the bus slave that the touch screen and the audio stub
// create as their child, as a child row names it.
#pragma once

#include "bus/slave/bus_slave_factory.h"
#include "debug/core/component_factory.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS::display {

inline loom::ComponentFactory* busSlaveFactory() {
    return qfx::createBusSlaveFactory();
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS::display
