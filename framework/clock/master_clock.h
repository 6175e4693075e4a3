// The root of every clock tree: a constant 1 Hz clock on "clk_out".
#pragma once

#include <memory>
#include <string>

#include "framework/clock/clock_ports.h"
#include "framework/clock/frequency_sources.h"
#include "framework/schedaccess/component_with_scheduler_access.h"

namespace loom {

class MasterClock : public ComponentWithSchedulerAccess {
public:
    MasterClock(const std::string& name, SimulationEngine* context);
    // Unlinks "clk_out" first, then tells the receivers that the source ends.
    ~MasterClock() override;

    FrequencyConstant1Hz& source() { return *source_; }

private:
    double rateInHz();
    // Simulated seconds, rounded to the nearest whole second.
    unsigned long currentTicks();
    v1_scheduler::FrequencySource* getClock();
    // Every receiver detaches, then attaches to the constant source again.
    void pushClock();
    void reset(int level);

    ClockSignal clk_out;
    std::unique_ptr<FrequencyConstant1Hz> source_;
};

// A master clock made directly, without a factory.
MasterClock* createMasterClock(const char* name, SimulationEngine* context);

}  // namespace loom
