// One simulation per process on the program's own simulation controller and
// scheduler mapping: the export layer's engine through which components find
// the scheduler, a tree of components under test started as a parent starts
// its children, and helpers to run for a time and act while it runs.
#pragma once

#include "debug/core/params.h"
#include "framework/component/component_base.h"
#include "framework/protocol/loom_control_protocol.h"
#include "framework/sched/simulation_engine.h"
#include "gen/scheduler_mapping.h"

#include <systemc>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace loom {
class ComponentFactory;
}

namespace zrk_test {

// The scheduler mapping, made with the controller and handed to the export
// layer on first use.
rvx::scheduler_mapping& scheduler();
// What components under test are built with: its registry answers "scheduler".
loom::SimulationEngine* simulationEngine();

// Simulated time in ticks of the SystemC time resolution.
uint64_t nowTicks();
uint64_t ticksOf(double value, sc_core::sc_time_unit unit);

// Runs `body` on a SystemC thread from the start of the simulation.
void atStart(std::function<void()> body);
// Runs the simulation for `duration` of simulated time.
void runFor(const sc_core::sc_time& duration);
// Runs the simulation until it is stopped or runs out of activity.
void runUntilStopped();

// Components under test, owned, and the "$control" drivers of a parent.
class ComponentTree {
public:
    // Takes over `component`.
    template <class C>
    C& add(std::unique_ptr<C> component) {
        C& added = *component;
        components_.push_back(std::move(component));
        return added;
    }
    // A component from `factory`, which is released.
    loom::ComponentBase& instantiate(loom::ComponentFactory* factory, const std::string& name,
                                     const loom::Params& params = {});

    // Drives every component through init, interconnect and reset, each
    // phase over the whole tree before the next.
    void start();

private:
    std::vector<std::unique_ptr<loom::ComponentBase>> components_;
    std::vector<std::unique_ptr<loom::LOOMControlProtocol>> controls_;
};

}  // namespace zrk_test
