// A clock derived from another: "clk_out" runs at the frequency of "clk_in"
// times mul / div; "rate" changes the ratio at run time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "framework/clock/clock_ports.h"
#include "framework/clock/frequency_sources.h"
#include "framework/schedaccess/component_with_scheduler_access.h"

namespace loom {

class clock_trace_sources_t;
class ComponentTrace;

class ClockDivider : public ComponentWithSchedulerAccess {
public:
    ClockDivider(const std::string& name, SimulationEngine* context, uint64_t mul, uint64_t div);
    ~ClockDivider() override;

    // div 0 gives a 0 Hz clock with a warning; never an error.
    void setRate(uint64_t mul, uint64_t div);

    FrequencyMultiplier& multiplier() { return *multiplier_; }
    // The registry of "rate" and "frequency"; null after "terminate".
    ComponentTrace* traceRegistry();

private:
    void setClock(v1_scheduler::FrequencySource* source);
    double rateInHz();
    unsigned long currentTicks();
    v1_scheduler::FrequencySource* getClock();
    void setRate32(unsigned int mul, unsigned int div);
    void setRate64(unsigned long mul, unsigned long div);
    // Every receiver detaches, then attaches to the multiplier again.
    void pushClock();
    void reset(int level);
    // The active trace sources retire; the ones retired before are destroyed.
    void terminate();

    std::unique_ptr<clock_trace_sources_t> active_;
    std::unique_ptr<clock_trace_sources_t> retired_;
    ClockSignal clk_in;
    ClockSignal clk_out;
    ClockRateControl rate;
    std::unique_ptr<FrequencyMultiplier> multiplier_;
};

}  // namespace loom
