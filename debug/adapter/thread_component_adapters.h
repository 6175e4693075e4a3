// The debug adapters of the scheduler and clocking components of the
// generated layout (framework/threadcomp), which lie below this library and
// get their adapters through glr::makeDebugAdapter.
#pragma once

#include "debug/adapter/generated_adapter.h"
#include "framework/threadcomp/clock_timer_thread.h"
#include "framework/threadcomp/scheduler_thread.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

class Component__ClockTimerThread_QEDI
    : public loom::GeneratedAdapterOf<Component__ClockTimerThread,
                                      loom::generatedAdapterRowIndex("ClockTimerThread")> {
public:
    using GeneratedAdapterOf::GeneratedAdapterOf;
};

class Component__ClockTimerThread64_QEDI
    : public loom::GeneratedAdapterOf<Component__ClockTimerThread64,
                                      loom::generatedAdapterRowIndex("ClockTimerThread64")> {
public:
    using GeneratedAdapterOf::GeneratedAdapterOf;
};

class Component__SchedulerThread_QEDI
    : public loom::GeneratedAdapterOf<Component__SchedulerThread,
                                      loom::generatedAdapterRowIndex("SchedulerThread")> {
public:
    using GeneratedAdapterOf::GeneratedAdapterOf;
};

class Component__SchedulerThreadEvent_QEDI
    : public loom::GeneratedAdapterOf<Component__SchedulerThreadEvent,
                                      loom::generatedAdapterRowIndex("SchedulerThreadEvent")> {
public:
    using GeneratedAdapterOf::GeneratedAdapterOf;
};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
