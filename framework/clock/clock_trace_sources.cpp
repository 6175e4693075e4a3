/*
 * Publishes a divider's rate and frequency changes as trace events. The constructor obtains a
 * registry, describes both sources and adds them; afterwards each trace call stamps its event with
 * the scheduler's current time and fires it. The registry belongs to a debug interface where one
 * can be made, and otherwise to a plain local holder, so the sources are listed either way.
 */
#include "framework/clock/clock_trace_sources.h"

#include "debug/core/release_version.h"
#include "framework/component/component.h"
#include "framework/schedaccess/tick_conversion.h"

namespace loom {
namespace {

const char* const kTypeName = "ClockDivider";
const char* const kTimeField = "current_time_in_simulator_ticks";
const char* const kTimeDescription = "The current time in simulator ticks (and not clock ticks).";

// Where the sources are listed when no debug interface can be made.
class PlainTraceRegistry : public glr::TraceStubHandle {
public:
    PlainTraceRegistry() : registry_(kTypeName, kReleaseVersionText) {}
    ComponentTrace& traceRegistry() override { return registry_; }

private:
    ComponentTrace registry_;
};

// The result is never null, which the constructor relies on when it adds the sources without a
// check.
std::unique_ptr<glr::TraceStubHandle> makeRegistry(Component& divider) {
    std::unique_ptr<glr::TraceStubHandle> stub = glr::makeTraceStub(
        divider.getHierarchicalName(), divider.simulationContext(), divider, kTypeName, kReleaseVersionText);
    if (stub) return stub;
    return std::make_unique<PlainTraceRegistry>();
}

}  // namespace

void rate_t::describeFields() {
    describeSource("rate", "Notify when the rate of a ClockDivider has been changed.");
    // Field numbers follow the argument order of the fire call in traceRate: time, then mul, then
    // div. Changing one side means changing the other.
    describeField<0>(kTimeField, TraceFieldDescription(kTimeDescription));
    describeField<1>("mul", TraceFieldDescription("Frequency Multiplier"));
    describeField<2>("div", TraceFieldDescription("Frequency Divider"));
}

void frequency_t::describeFields() {
    describeSource("frequency", "Notify when changes of frequency occur.");
    describeField<0>(kTimeField, TraceFieldDescription(kTimeDescription));
    describeField<1>(
        "input_frequency_Hz",
        TraceFieldDescription("The input frequency for this clock source (truncated to an integer)."));
    describeField<2>(
        "output_frequency_Hz",
        TraceFieldDescription("The output frequency of this clock source (truncated to an integer)."));
    describeField<3>(
        "known_invalid_frequency",
        TraceFieldDescription("The input frequency was known to be invalid and so the output frequency "
                              "is too.\nNot all frequency sources will provide information on the "
                              "validity of the\nfrequency it advertises."));
}

// Does nothing until a re-emitter has been set.
void frequency_t::reemit() {
    if (reemitter) reemitter();
}

// The base class takes the new state first. The re-emitter then runs on switching off as well as
// on, and can report present values without waiting for the next change.
void frequency_t::activationChanged(bool active) {
    frequency_base_t::activationChanged(active);
    reemit();
}

clock_trace_sources_t::clock_trace_sources_t(Component& divider,
                                             v1_scheduler::SchedulerInterfaceForComponents* scheduler)
    : scheduler_(scheduler), registry_(makeRegistry(divider)) {
    rate.describeFields();
    // The registry receives the address of a member, so this object must stay where it is; the
    // divider retires it by moving the owning pointer.
    registry().addEventSource(&rate);
    frequency.describeFields();
    registry().addEventSource(&frequency);
}

uint64_t clock_trace_sources_t::now() {
    // Without a scheduler, events carry time 0.
    return scheduler_ ? scheduler_->currentTime() : 0;
}

// The divider calls this after replacing a zero "div", so the event shows the ratio in force, not
// the one requested.
void clock_trace_sources_t::traceRate(uint64_t mul, uint64_t div) {
    rate.fire(now(), mul, div);
}

// Both frequencies are converted to whole numbers for their integer fields, so a change of less
// than 1 Hz may not show in an event.
void clock_trace_sources_t::traceFrequency(double input, double output, bool valid) {
    // The field carries the valid flag itself, despite its name.
    frequency.fire(now(), saturatingTicks(input), saturatingTicks(output), valid);
}

}  // namespace loom
