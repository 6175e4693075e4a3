/*
 * Sets up the process's simulation controller on first request and runs components under test
 * against it. simulationEngine() goes through scheduler(), so the engine is not fetched before the
 * layer is initialized. ComponentTree builds components on that engine, owns them and then starts
 * them.
 */
#include "tests/support/sc_harness.h"

#include "debug/core/component_factory.h"
#include "gen/rvx_simcontroller.h"
#include "rvx/global_interface.h"
#include "rvx/rvx_layer.h"

namespace zrk_test {

rvx::scheduler_mapping& scheduler() {
    rvx::rvx_simcontroller* controller = rvx::rvx_simcontroller::instance();
    // Skipped once the layer reports a controller, which lets every helper call scheduler()
    // freely.
    if (!rvx::rvx_get_simcontroller()) rvx::rvx_initialize("zrk_test", controller);
    return *static_cast<rvx::scheduler_mapping*>(controller->get_scheduler_mapping());
}

loom::SimulationEngine* simulationEngine() {
    scheduler();
    return &rvx::rvx_get_simulation_engine();
}

uint64_t nowTicks() {
    return sc_core::sc_time_stamp().value();
}

uint64_t ticksOf(double value, sc_core::sc_time_unit unit) {
    return sc_core::sc_time(value, unit).value();
}

void atStart(std::function<void()> body) {
    sc_core::sc_spawn(std::move(body));
}

void runFor(const sc_core::sc_time& duration) {
    sc_core::sc_start(duration);
}

void runUntilStopped() {
    sc_core::sc_start();
}

loom::ComponentBase& ComponentTree::instantiate(loom::ComponentFactory* factory, const std::string& name,
                                                const loom::Params& params) {
    std::unique_ptr<loom::ComponentBase> component(factory->instantiate(name, simulationEngine(), params));
    factory->release();
    return add(std::move(component));
}

// Every control is connected before the first init. controls_ follows the order of components_, so
// each phase visits components in the order they were added.
void ComponentTree::start() {
    for (const auto& component : components_) {
        controls_.push_back(std::make_unique<loom::LOOMControlProtocol>());
        controls_.back()->connectTo(component->findPort("$control"));
    }
    for (const auto& control : controls_) control->connector.init();
    for (const auto& control : controls_) control->connector.interconnect();
    for (const auto& control : controls_) control->connector.reset(0);
}

}  // namespace zrk_test
