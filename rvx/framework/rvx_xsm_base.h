// The export layer's bases of the program's top SystemC module: they build
// the component tree from the top factory during elaboration, drive its
// life cycle and limit the run.
//
// The tree's "$control" calls follow the SystemC phases, in this order:
//   before_end_of_elaboration  configure, init, interconnect
//   end_of_elaboration         populateQEDIMap
//   start_of_simulation        reset
//   end_of_simulation          terminate (else at end_run)
// The run, as debuggers see it through the system component's "qediExec",
// begins at start_of_simulation (after reset) and ends just before
// terminate.
// A checkpoint that the command line names is restored right after reset
// (a failed restore ends the run before its first step) and saved at the end
// of the run, before terminate.
// The debug-interface map needs the debug adapters that components create in
// configure and the bindings made up to interconnect. It describes the tree,
// not its state, so it does not wait for reset: it is complete before the
// first reset, and a debugger can see the tree from the start of simulation.
#pragma once

#include "debug/core/component_factory.h"
#include "framework/sched/simulation_engine.h"
#include "rvx/framework/rvx_debug_map.h"
#include "runtime/huge_page_heap.h"

#include <memory>
#include <string>

namespace rvx {

class OpalSimulationBinding;
class rvx_debug_server;
class rvx_opal_simulation;
class rvx_control_driver;
class rvx_idle_notifier;
class rvx_system_component;
class rvx_statistics;

class rvx_module_base {
public:
    virtual ~rvx_module_base() = default;
    // Builds the debug-interface map of the tree.
    virtual void end_of_elaboration();
    // Terminates the tree and prints the statistics when asked for.
    virtual void end_of_simulation();

protected:
    virtual void populate_debug_map() {}
    virtual void finish() {}
};

class rvx_xsm_base : public rvx_module_base {
public:
    // Takes over `factory`. A failure prints one line and ends the process with status 1.
    rvx_xsm_base(const std::string& name, loom::ComponentFactory* factory);
    ~rvx_xsm_base() override;
    rvx_xsm_base(const rvx_xsm_base&) = delete;
    rvx_xsm_base& operator=(const rvx_xsm_base&) = delete;

    // Creates the Opal router (its global instance belongs to this, the
    // simulation thread) and the scheduler mapping, then builds, configures,
    // initialises and interconnects the tree, and lets the controller's idle
    // notifications reach it until it is terminated.
    virtual void before_end_of_elaboration();
    // Resets the tree, starts the Opal debug server when asked for, starts
    // the run limit and the statistics clock, and lets the Opal router
    // deliver on the simulation thread while it runs and while it is
    // stopped; with --debug-start-stopped the run begins stopped and is held
    // at time 0.
    virtual void start_of_simulation();

    // Ends the run as the end of simulation does, where it did not (an
    // exception left the simulation): the last messages to debuggers, the
    // checkpoint, the tree's "terminate", the statistics; then the steps the
    // tree's components leave for the program's end. The tree stays built:
    // the program ends after this without taking it apart, which would only
    // give back memory that the ending gives back anyway.
    void end_run();

    loom::ComponentFactory& factory() { return *factory_; }
    const std::string& name() const { return name_; }
    loom::ComponentBase* top() const { return top_; }
    // Null until the tree is being built.
    rvx_system_component* system_component() const { return system_component_.get(); }
    // The tree's debug interfaces, listed when elaboration ends.
    const rvx_debug_map& debug_map() const { return debug_map_; }

protected:
    void populate_debug_map() override;
    void finish() override;

private:
    void request_shutdown();

    std::string name_;
    loom::ComponentFactory* factory_;
    // Held while the tree is built and wired, until simulation starts.
    std::unique_ptr<HugePageHeapReserve> build_heap_;
    std::unique_ptr<rvx_system_component> system_component_;
    std::unique_ptr<loom::SimulationEngine> engine_;
    std::unique_ptr<rvx_control_driver> driver_;
    std::unique_ptr<rvx_statistics> statistics_;
    std::unique_ptr<OpalSimulationBinding> opal_binding_;
    std::unique_ptr<rvx_opal_simulation> opal_simulation_;
    std::unique_ptr<rvx_debug_server> debug_server_;
    std::unique_ptr<rvx_idle_notifier> idle_notifier_;
    rvx_debug_map debug_map_;
    loom::ComponentBase* top_ = nullptr;
    bool shutdown_requested_ = false;
    // Reset (and any checkpoint restore) succeeded and the run started.
    bool run_began_ = false;
    bool terminated_ = false;
};

// The subsystem built in this process, or null.
rvx_xsm_base* rvx_get_current_xsm();

}  // namespace rvx
