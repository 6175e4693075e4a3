/*
 * Serves a constant frequency source to whatever is connected to the clock output. The constructor
 * binds the port operations to private methods and then makes the source those methods read.
 * Receivers get the source either by asking through getClock or by being handed it in pushClock,
 * which runs on interconnect and again on reset.
 */
#include "framework/clock/master_clock.h"

#include "framework/connect/behaviour_binding.h"
#include "framework/sched/scheduler_interface.h"
#include "framework/schedaccess/tick_conversion.h"

namespace loom {

MasterClock::MasterClock(const std::string& name, SimulationEngine* context)
    : ComponentWithSchedulerAccess(name, context) {
    publishPeerPort("clk_out", &clk_out);
    bindBehaviour<&MasterClock::rateInHz>(clk_out.connector.rateInHz, this);
    bindBehaviour<&MasterClock::currentTicks>(clk_out.connector.currentTicks, this);
    bindBehaviour<&MasterClock::getClock>(clk_out.connector.getClock, this);
    auto& control = controlPort().connector;
    bindBehaviour<&MasterClock::pushClock>(control.interconnect, this);
    bindBehaviour<&MasterClock::reset>(control.reset, this);
    bindBehaviour<&Component::populateQEDIMap>(control.populateQEDIMap, this);
    // rateInHz dereferences this source, so the port must not be queried before it exists.
    source_ = std::make_unique<FrequencyConstant1Hz>(getHierarchicalName());
}

MasterClock::~MasterClock() {
    // Done by hand because source_ is declared after the port and would otherwise be destroyed
    // while receivers are still linked.
    clk_out.disconnectAll();
    source_.reset();
}

double MasterClock::rateInHz() {
    return source_->getFrequency();
}

unsigned long MasterClock::currentTicks() {
    if (scheduler == nullptr) return 0;
    return ticksToCycles(scheduler->currentTime(), source_->getFrequency(), scheduler);
}

v1_scheduler::FrequencySource* MasterClock::getClock() {
    return source_.get();
}

void MasterClock::pushClock() {
    clk_out.connector.setClock(nullptr);
    clk_out.connector.setClock(source_.get());
}

void MasterClock::reset(int) {
    pushClock();
}

MasterClock* createMasterClock(const char* name, SimulationEngine* context) {
    return new MasterClock(name ? name : "", context);
}

}  // namespace loom
