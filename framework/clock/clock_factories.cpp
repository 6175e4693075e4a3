/*
 * Makes a new factory on each call for the clock components that SchedulerComponentFactory0 can
 * build from their type alone; the divider's factory is defined with its own class because it
 * reads parameters.
 */
#include "framework/clock/clock_factories.h"

#include "framework/clock/async_signal.h"
#include "framework/clock/clock_timer.h"
#include "framework/clock/master_clock.h"
#include "framework/clock/scheduler_component_factory.h"

namespace loom {

ComponentFactory* createMasterClockFactory() {
    return new SchedulerComponentFactory0<MasterClock>;
}

ComponentFactory* createClockTimerFactory() {
    return new SchedulerComponentFactory0<ClockTimer>;
}

ComponentFactory* createClockTimer64Factory() {
    return new SchedulerComponentFactory0<ClockTimer64>;
}

ComponentFactory* createAsyncSignalFactory() {
    return new SchedulerComponentFactory0<AsyncSignal>;
}

}  // namespace loom
