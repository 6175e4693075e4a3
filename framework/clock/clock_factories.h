// Factories of the clock library components, each new and owned by the
// caller, who releases it after use.
#pragma once

#include "debug/core/component_factory.h"

namespace loom {

ComponentFactory* createMasterClockFactory();
ComponentFactory* createClockTimerFactory();
ComponentFactory* createClockTimer64Factory();
ComponentFactory* createAsyncSignalFactory();
// With the target description "ClockDivider" and its parameters "mul" and "div".
ComponentFactory* createClockDividerFactory();

}  // namespace loom
