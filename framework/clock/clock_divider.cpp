/*
 * Derives a clock by handing out one frequency multiplier object, not by producing ticks itself.
 * Receivers on "clk_out" get a pointer to the multiplier, either when they ask through getClock or
 * when pushClock sends it on "interconnect" and "reset". The source on "clk_in" becomes the
 * multiplier's parent, and setRate changes the ratio in place, so receivers keep the same pointer
 * across rate changes. Trace sources stay attached to the multiplier until "terminate" retires
 * them.
 */
#include "framework/clock/clock_divider.h"

#include "framework/connect/behaviour_binding.h"
#include "framework/clock/clock_trace_sources.h"
#include "framework/component/message_severity.h"
#include "framework/sched/scheduler_interface.h"
#include "framework/schedaccess/tick_conversion.h"

namespace loom {

ClockDivider::ClockDivider(const std::string& name, SimulationEngine* context, uint64_t mul, uint64_t div)
    : ComponentWithSchedulerAccess(name, context) {
    publishPeerPort("clk_in", &clk_in);
    publishPeerPort("clk_out", &clk_out);
    publishPeerPort("rate", &rate);
    bindBehaviour<&ClockDivider::setClock>(clk_in.connector.setClock, this);
    bindBehaviour<&ClockDivider::rateInHz>(clk_out.connector.rateInHz, this);
    bindBehaviour<&ClockDivider::getClock>(clk_out.connector.getClock, this);
    bindBehaviour<&ClockDivider::currentTicks>(clk_out.connector.currentTicks, this);
    auto& control = controlPort().connector;
    bindBehaviour<&ClockDivider::reset>(control.reset, this);
    bindBehaviour<&ClockDivider::pushClock>(control.interconnect, this);
    bindBehaviour<&ClockDivider::terminate>(control.terminate, this);
    bindBehaviour<&ClockDivider::setRate32>(rate.connector.set, this);
    bindBehaviour<&ClockDivider::setRate64>(rate.connector.set64, this);
    bindBehaviour<&Component::populateQEDIMap>(control.populateQEDIMap, this);
    // The trace sources come before the multiplier, which keeps a plain pointer to them. setRate
    // comes last because it uses the multiplier unchecked, and by then the starting ratio is
    // traced as well.
    active_ = std::make_unique<clock_trace_sources_t>(*this, scheduler);
    multiplier_ = std::make_unique<FrequencyMultiplier>(getHierarchicalName());
    multiplier_->set_tracer(active_.get());
    setRate(mul, div);
}

ClockDivider::~ClockDivider() {
    // The ports are unlinked while the multiplier still exists, because receivers hold plain
    // pointers to it. Left to the member order, the multiplier would be destroyed before the
    // ports.
    clk_in.disconnectAll();
    clk_out.disconnectAll();
    multiplier_.reset();
}

ComponentTrace* ClockDivider::traceRegistry() {
    return active_ ? &active_->registry() : nullptr;
}

void ClockDivider::setRate(uint64_t mul, uint64_t div) {
    if (div == 0) {
        if (mul != 0) {
            message(
                kSeverityWarning,
                "%s: ClockDivider::setRate(mul=%llu, div=0): div=0 implies inifinite frequency which is not "
                "supported. Generating 0 Hz clock.\n",
                getHierarchicalName().c_str(), static_cast<unsigned long long>(mul));
            mul = 0;
        } else {
            message(
                kSeverityWarning,
                "%s: ClockDivider::setRate(mul=0, div=0): mul=0 and div=0 is undefined and is not supported. "
                "Generating 0 Hz clock.\n",
                getHierarchicalName().c_str());
        }
        // With mul already 0 the quotient becomes 0 / 1 = 0.0 instead of infinity or NaN. A call
        // with (3, 0) is therefore traced and applied as (0, 1).
        div = 1;
    }
    // After "terminate" there is nothing to trace to, but the ratio still changes.
    if (active_) active_->traceRate(mul, div);
    multiplier_->setRatio(static_cast<double>(mul) / static_cast<double>(div));
}

void ClockDivider::setClock(v1_scheduler::FrequencySource* source) {
    multiplier_->setParent(source);
}

double ClockDivider::rateInHz() {
    return multiplier_->getFrequency();
}

unsigned long ClockDivider::currentTicks() {
    if (scheduler == nullptr) return 0;
    // No count is kept: the whole simulation time is converted at the present frequency, so a rate
    // change also alters the count for time already past.
    return ticksToCycles(scheduler->currentTime(), multiplier_->getFrequency(), scheduler);
}

v1_scheduler::FrequencySource* ClockDivider::getClock() {
    // A frequency of zero or less may mean that no source has been pushed yet, so the source is
    // fetched from "clk_in". A negative result only warns; the multiplier is returned regardless.
    if (multiplier_->getFrequency() <= 0.0) setClock(clk_in.connector.getClock());
    if (multiplier_->getFrequency() < 0.0) {
        warningStream << "Clock port " << clk_in.getHierarchicalName()
                      << " is connected to a clock signal of frequency " << multiplier_->getFrequency()
                      << " less than 0Hz" << '\n';
        warningStream.flush();
    }
    return multiplier_.get();
}

void ClockDivider::setRate32(unsigned int mul, unsigned int div) {
    setRate(mul, div);
}

void ClockDivider::setRate64(unsigned long mul, unsigned long div) {
    setRate(mul, div);
}

void ClockDivider::pushClock() {
    // In a clock timer the null step only drops the observer, as its frequencyUpdate returns early
    // without a clock. The second call reads the frequency anew and registers again.
    clk_out.connector.setClock(nullptr);
    clk_out.connector.setClock(multiplier_.get());
}

void ClockDivider::reset(int) {
    pushClock();
    multiplier_->traceCurrent();
}

void ClockDivider::terminate() {
    multiplier_->set_tracer(nullptr);
    // The move changes the owner, not the address, so pointers to the trace sources stay valid
    // until another "terminate" or the destructor.
    retired_ = std::move(active_);
}

}  // namespace loom
