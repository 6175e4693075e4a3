/*
 * Reduces the conversions to a little arithmetic on plain doubles. The overloads first turn a
 * scheduler or context into a tick length in seconds and a frequency source into hertz, with 0.0
 * standing for a null pointer, and then compute. Integer results pass through saturatingTicks, so
 * the range handling sits in one place. The context overloads share one cached scheduler pointer
 * for the process.
 */
#include "framework/schedaccess/tick_conversion.h"

#include <cmath>
#include <sstream>

#include "framework/sched/component_interface_lookup.h"
#include "framework/sched/frequency_source.h"
#include "framework/sched/scheduler_interface.h"

namespace loom {
namespace {

// Kept for the whole process once found; never cleared.
SchedulerForComponents* g_contextScheduler = nullptr;

double tickLengthOf(SchedulerForComponents* scheduler) {
    return scheduler ? scheduler->getTickLength() : 0.0;
}

// The lookup is repeated on each call until it succeeds. After that the argument no longer
// matters: even a null context gets the cached scheduler's tick length.
double tickLengthOf(SimulationContext* context) {
    if (!g_contextScheduler && context) {
        g_contextScheduler = dynamic_cast<SchedulerForComponents*>(
            obtainComponentInterface(context->getGlobalInterface(), "scheduler",
                                     "loom.SchedulerInterfaceForComponents", 1, nullptr, nullptr));
    }
    return tickLengthOf(g_contextScheduler);
}

double frequencyOf(FrequencySourceRef* source) {
    return source ? source->getFrequency() : 0.0;
}

// One named tick length, in seconds.
struct TickUnit {
    double length;
    const char* name;
};

constexpr TickUnit kTickUnits[] = {
    {1e-15, "fs"}, {1e-12, "ps"}, {1e-9, "ns"}, {1e-6, "us"}, {1e-3, "ms"}, {1.0, "s"},
};

}  // namespace

uint64_t saturatingTicks(double value) {
    // 2^64 is exact as a double, whereas UINT64_MAX is not and would round up to this same value.
    constexpr double kTwoTo64 = 18446744073709551616.0;
    // Written as a negated comparison so that not-a-number, which fails every comparison, also
    // ends here. Both range checks must precede the cast, since converting an out-of-range double
    // to an integer is undefined.
    if (!(value > 0.0)) return 0;
    if (value >= kTwoTo64) return UINT64_MAX;
    return static_cast<uint64_t>(value);
}

uint64_t cyclesToTicksAt(uint64_t cycles, double hz, double tickLength) {
    // Without these checks a division by zero would give infinity, which saturates to UINT64_MAX
    // instead of 0.
    if (cycles == 0 || hz == 0.0 || tickLength == 0.0) return 0;
    // Adding 0.5 before the fraction is dropped rounds to nearest: 1 cycle at 1.5 GHz with a 1 ps
    // tick is 666.67 ticks, plus 0.5 is 667.17, giving 667.
    return saturatingTicks((static_cast<double>(cycles) / hz) / tickLength + 0.5);
}

uint64_t secondsToTicksAt(double seconds, double tickLength) {
    if (tickLength == 0.0) return 0;
    return saturatingTicks(seconds / tickLength + 0.5);
}

// Needs no zero check because it only multiplies: a zero factor leaves 0.5, which truncates to 0.
// For example, 1700 ticks of 1 ps at 1 GHz are 1.7 cycles, plus 0.5 is 2.2, giving 2.
uint64_t ticksToCyclesAt(uint64_t ticks, double hz, double tickLength) {
    return saturatingTicks(std::fma(static_cast<double>(ticks) * tickLength, hz, 0.5));
}

// For example, 1500 ticks of 1e-12 s give "1.5e-09"; no unit is appended.
std::string ticksToStringAt(uint64_t ticks, double tickLength) {
    std::ostringstream text;
    text.precision(9);
    text << static_cast<double>(ticks) * tickLength;
    return text.str();
}

uint64_t cyclesToTicks(uint64_t cycles, double hz, SchedulerForComponents* scheduler) {
    return cyclesToTicksAt(cycles, hz, tickLengthOf(scheduler));
}

uint64_t cyclesToTicks(uint64_t cycles, double hz, SimulationContext* context) {
    return cyclesToTicksAt(cycles, hz, tickLengthOf(context));
}

uint64_t cyclesToTicks(uint64_t cycles, FrequencySourceRef* source, SchedulerForComponents* scheduler) {
    return cyclesToTicksAt(cycles, frequencyOf(source), tickLengthOf(scheduler));
}

uint64_t cyclesToTicks(uint64_t cycles, FrequencySourceRef* source, SimulationContext* context) {
    return cyclesToTicksAt(cycles, frequencyOf(source), tickLengthOf(context));
}

uint64_t secondsToTicks(double seconds, SchedulerForComponents* scheduler) {
    return secondsToTicksAt(seconds, tickLengthOf(scheduler));
}

uint64_t secondsToTicks(double seconds, SimulationContext* context) {
    return secondsToTicksAt(seconds, tickLengthOf(context));
}

uint64_t ticksToCycles(uint64_t ticks, double hz, SchedulerForComponents* scheduler) {
    return ticksToCyclesAt(ticks, hz, tickLengthOf(scheduler));
}

uint64_t ticksToCycles(uint64_t ticks, double hz, SimulationContext* context) {
    return ticksToCyclesAt(ticks, hz, tickLengthOf(context));
}

uint64_t ticksToCycles(uint64_t ticks, FrequencySourceRef* source, SchedulerForComponents* scheduler) {
    return ticksToCyclesAt(ticks, frequencyOf(source), tickLengthOf(scheduler));
}

uint64_t ticksToCycles(uint64_t ticks, FrequencySourceRef* source, SimulationContext* context) {
    return ticksToCyclesAt(ticks, frequencyOf(source), tickLengthOf(context));
}

double ticksToSeconds(uint64_t ticks, SchedulerForComponents* scheduler) {
    return static_cast<double>(ticks) * tickLengthOf(scheduler);
}

double ticksToSeconds(uint64_t ticks, SimulationContext* context) {
    return static_cast<double>(ticks) * tickLengthOf(context);
}

std::string ticksToString(uint64_t ticks, SchedulerForComponents* scheduler) {
    return ticksToStringAt(ticks, tickLengthOf(scheduler));
}

std::string ticksToString(uint64_t ticks, SimulationContext* context) {
    return ticksToStringAt(ticks, tickLengthOf(context));
}

double getTickLength(SimulationContext* context) {
    return tickLengthOf(context);
}

std::string getTickUnitName(SchedulerForComponents* scheduler) {
    if (scheduler) {
        const double length = scheduler->getTickLength();
        for (const TickUnit& unit : kTickUnits) {
            // The comparison is exact, so 1e-9 gives "ns", but 1e-8, or a computed length that
            // differs from 1e-9 in its last bit, falls through to "tic".
            if (length == unit.length) return unit.name;
        }
    }
    return "tic";
}

}  // namespace loom
