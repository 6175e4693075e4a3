/*
 * Defines the factory functions of the four scheduler and clocking types, each from that type's
 * static row.
 */
#include "framework/threadcomp/generated_factories.h"

#include "framework/generated/component_factory_base.h"
#include "framework/threadcomp/clock_timer_thread.h"
#include "framework/threadcomp/scheduler_thread.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

// The first argument forms part of the function's name, so it must match the declaration in the
// header.
ZRK_DEFINE_GENERATED_FACTORY(SchedulerThread, Component__SchedulerThread::kRow)
ZRK_DEFINE_GENERATED_FACTORY(SchedulerThreadEvent, Component__SchedulerThreadEvent::kRow)
ZRK_DEFINE_GENERATED_FACTORY(ClockTimerThread, Component__ClockTimerThread::kRow)
ZRK_DEFINE_GENERATED_FACTORY(ClockTimerThread64, Component__ClockTimerThread64::kRow)

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
