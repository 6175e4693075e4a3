// Written by hand, not generated: the factories of the scheduler and
// clocking types that follow the generated layout, made from each type's row
// by the shared generated factory. Each call makes a new factory that the
// caller releases; its metadata (the type record, then the children's
// entries under "<child>.") is built on first use.
#pragma once

#include "debug/core/component_factory.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

loom::ComponentFactory* new_SchedulerThread_ComponentFactory();
loom::ComponentFactory* new_SchedulerThreadEvent_ComponentFactory();
loom::ComponentFactory* new_ClockTimerThread_ComponentFactory();
loom::ComponentFactory* new_ClockTimerThread64_ComponentFactory();

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
