// Conversions between clock cycles, seconds and scheduler ticks. Every
// function exists for a scheduler and for a simulation context; the context
// forms use the first scheduler any of them found in the process, and count
// the tick length as 0 while none can be found. Results that do not fit in
// 64 bits saturate; negative and not-a-number results give 0.
#pragma once

#include <cstdint>
#include <string>

#include "framework/sched/simulation_engine.h"

namespace loom {

namespace v1_scheduler {
class FrequencySource;
class SchedulerInterfaceForComponents;
}  // namespace v1_scheduler

using SchedulerForComponents = v1_scheduler::SchedulerInterfaceForComponents;
using FrequencySourceRef = v1_scheduler::FrequencySource;

// The arithmetic itself, for a tick length in seconds.
uint64_t cyclesToTicksAt(uint64_t cycles, double hz, double tickLength);
uint64_t secondsToTicksAt(double seconds, double tickLength);
uint64_t ticksToCyclesAt(uint64_t ticks, double hz, double tickLength);
// ticks x tickLength with 9 significant digits, general notation.
std::string ticksToStringAt(uint64_t ticks, double tickLength);
// A double converted to 64 bits: fraction dropped, saturating.
uint64_t saturatingTicks(double value);

// Rounded to the nearest tick, halves upward; 0 for 0 cycles, 0 Hz or a
// tick length of 0.
uint64_t cyclesToTicks(uint64_t cycles, double hz, SchedulerForComponents* scheduler);
uint64_t cyclesToTicks(uint64_t cycles, double hz, SimulationContext* context);
uint64_t cyclesToTicks(uint64_t cycles, FrequencySourceRef* source, SchedulerForComponents* scheduler);
uint64_t cyclesToTicks(uint64_t cycles, FrequencySourceRef* source, SimulationContext* context);

uint64_t secondsToTicks(double seconds, SchedulerForComponents* scheduler);
uint64_t secondsToTicks(double seconds, SimulationContext* context);

// Rounded to the nearest cycle, halves upward.
uint64_t ticksToCycles(uint64_t ticks, double hz, SchedulerForComponents* scheduler);
uint64_t ticksToCycles(uint64_t ticks, double hz, SimulationContext* context);
uint64_t ticksToCycles(uint64_t ticks, FrequencySourceRef* source, SchedulerForComponents* scheduler);
uint64_t ticksToCycles(uint64_t ticks, FrequencySourceRef* source, SimulationContext* context);

double ticksToSeconds(uint64_t ticks, SchedulerForComponents* scheduler);
double ticksToSeconds(uint64_t ticks, SimulationContext* context);

std::string ticksToString(uint64_t ticks, SchedulerForComponents* scheduler);
std::string ticksToString(uint64_t ticks, SimulationContext* context);

double getTickLength(SimulationContext* context);
// "fs", "ps", "ns", "us", "ms" or "s" for those exact tick lengths; "tic"
// for any other and for a null scheduler.
std::string getTickUnitName(SchedulerForComponents* scheduler);

}  // namespace loom
