// The factories of the counter module and the timers, each new and owned by
// the caller, who releases it after use.
#pragma once

#include "debug/core/component_factory.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

loom::ComponentFactory* create_CounterModule_factory();
loom::ComponentFactory* create_QWELL_Timer_factory();
loom::ComponentFactory* create_QWELL_DualTimer_factory();

// The bus slave's factory as a child row names it.
loom::ComponentFactory* createTimerBusSlaveFactory();

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
