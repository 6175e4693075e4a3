#define SC_INCLUDE_DYNAMIC_PROCESSES
#include "rvx/framework/rvx_xsm_base.h"

#include "debug/adapter/generated_adapter_maker.h"
#include "debug/qedi/qedi_trace_stub.h"
#include "framework/component/program_end.h"
#include "runtime/process_exit.h"
#include "rvx/framework/rvx_checkpoint_driver.h"
#include "rvx/framework/rvx_control_driver.h"
#include "rvx/framework/rvx_debug_server.h"
#include "rvx/framework/rvx_framework.h"
#include "rvx/framework/rvx_idle_notifier.h"
#include "rvx/framework/rvx_opal_simulation.h"
#include "rvx/framework/rvx_session.h"
#include "rvx/framework/rvx_statistics.h"
#include "rvx/framework/rvx_system_component.h"
#include "rvx/framework/rvx_image_loads.h"
#include "rvx/framework/rvx_trace_plugins.h"
#include "rvx/global_interface.h"
#include "rvx/opal/rvx_opal_global.h"
#include "rvx/opal/rvx_opal_sim_binding.h"
#include "rvx/rvx_layer.h"
#include "runtime/out_of_memory.h"
#include "runtime/run_files.h"

#include <systemc>

#include <cctype>
#include <exception>
#include <mutex>
#include <iostream>
#include <new>
#include <string>
#include <utility>

namespace rvx {

namespace {
rvx_xsm_base* g_current_xsm = nullptr;
// More than a whole board's tree, its wiring and its debug map take.
constexpr size_t kBuildHeapBytes = size_t{32} << 20;
// Every input has been read or opened: an output on one of them ends the
// run before its file is touched.
void refuse_outputs_that_are_inputs() {
    const std::string refusal = glr::runInputsKnown();
    if (refusal.empty()) return;
    std::cout.flush();
    std::cerr << "error: " << refusal << std::endl;
    exitProcess(1);
}

// An exit step: what the components still do for the outside at the
// program's end (scripts ended, reports written) is done at every end, a
// failure's and a stop's during start-up included, not only after the run.
void run_program_end_steps() {
    loom::runProgramEndSteps();
}

}  // namespace

rvx_xsm_base* rvx_get_current_xsm() {
    return g_current_xsm;
}

void rvx_module_base::end_of_elaboration() {
    populate_debug_map();
}

void rvx_module_base::end_of_simulation() {
    finish();
}

rvx_xsm_base::rvx_xsm_base(const std::string& name, loom::ComponentFactory* factory)
    : name_(name), factory_(factory) {
    if (!factory_) {
        std::cerr << "error: no component factory for the subsystem '" << name << "'" << std::endl;
        exitProcess(1);
    }
    if (g_current_xsm && rvx_is_single_xsm()) {
        std::cerr << "error: a second subsystem '" << name << "' in single-subsystem mode" << std::endl;
        exitProcess(1);
    }
    g_current_xsm = this;
    static std::once_flag end_step_added;
    std::call_once(end_step_added, [] {
        addExitStep(run_program_end_steps, "the components' end (the host bridges' scripts)");
    });
    // Components below the debug-interface base get their trace-only debug
    // interfaces from here on.
    glr::installTraceStubMaker();
    // Generated components below the adapters' library get their adapters.
    glr::installDebugAdapterMaker();
}

rvx_xsm_base::~rvx_xsm_base() {
    // Nothing may leave a destructor: running out of memory in the last
    // steps of the run ends it with one line.
    try {
        finish();
    } catch (const std::bad_alloc&) {
        exitOutOfMemory();
    }
    driver_.reset();
    delete top_;
    factory_->release();
    if (g_current_xsm == this) g_current_xsm = nullptr;
}

void rvx_xsm_base::end_run() {
    finish();
    loom::runProgramEndSteps();
}

// While the simulation runs, through the controller, which also ends a
// simulation that a debugger holds stopped; before it runs, the flag stops it
// at its start.
void rvx_xsm_base::request_shutdown() {
    shutdown_requested_ = true;
    if (!sc_core::sc_is_running()) return;
    if (rvx_simcontrol_if* controller = rvx_get_simcontroller()) {
        controller->shutdown();
    } else {
        sc_core::sc_stop();
    }
}

void rvx_xsm_base::before_end_of_elaboration() {
    // The components are built from here on, and read their inputs.
    glr::runStarts();
    build_heap_ = std::make_unique<HugePageHeapReserve>(kBuildHeapBytes);
    rvx_get_opal_router();
    rvx_simcontrol_if* controller = rvx_get_simcontroller();
    auto* mapping = controller ? controller->get_scheduler_mapping() : nullptr;
    const rvx_session& session = rvx_get_session();
    if (mapping && mapping->getTickLength() > 0)
        mapping->setMinSyncLatency(
            static_cast<uint64_t>(session.min_sync_latency_seconds / mapping->getTickLength()));

    system_component_ = std::make_unique<rvx_system_component>(controller, &rvx_get_global_interface());
    engine_ = std::make_unique<rvx_simulation_engine>(system_component_.get(), &rvx_get_global_interface());
    rvx_exec_control& exec_control = system_component_->exec_control();
    driver_ = std::make_unique<rvx_control_driver>(
        [this] { request_shutdown(); },
        [&exec_control](const std::string& line) { exec_control.message(line); });
    exec_control.attach_tree(*driver_, debug_map_);

    std::string failure;
    try {
        top_ = factory_->instantiate(name_, engine_.get(), session.params);
    } catch (const std::bad_alloc&) {
        throw;  // the run ends as out of memory, not as the tree's fault
    } catch (const std::exception& error) {
        failure = error.what();
        while (!failure.empty() && std::isspace(static_cast<unsigned char>(failure.back())))
            failure.pop_back();
    }
    if (!top_ || !driver_->bind(*top_)) {
        if (failure.empty()) failure = "the top component of '" + name_ + "' was not built";
        std::cerr << "error: " << failure << std::endl;
        rvx_add_error();
        shutdown_requested_ = true;
        return;
    }
    driver_->configure(session.params);
    driver_->init();
    driver_->interconnect();
    if (controller) idle_notifier_ = std::make_unique<rvx_idle_notifier>(*controller, *top_);
}

void rvx_xsm_base::populate_debug_map() {
    if (!top_) return;
    loom::InterfaceMap map;
    driver_->populate_qedi_map(map);
    debug_map_.fill(std::move(map), top_->getName(), *factory_);
    start_trace_plugins(rvx_get_session().trace_plugins, debug_map_.interfaces());
}

void rvx_xsm_base::start_of_simulation() {
    if (top_) driver_->reset(0);
    // The board is built and reset: what it allocates from here on is its
    // run's, on small pages.
    build_heap_.reset();
    if (top_) load_images(rvx_get_session().loads, debug_map_.interfaces(), top_->getName());
    if (top_ && !shutdown_requested_ && !restore_session_checkpoint(debug_map_.interfaces(), *factory_))
        shutdown_requested_ = true;
    refuse_outputs_that_are_inputs();
    if (shutdown_requested_) {
        sc_core::sc_stop();
        return;
    }
    run_began_ = true;
    rvx_mark_run_begun();
    const rvx_session& session = rvx_get_session();
    rvx_simcontrol_if* controller = rvx_get_simcontroller();
    // A run started stopped is stopped before anyone can ask: no debugger
    // sees it run, nor hears that it runs, until one runs it.
    const bool start_stopped = controller && session.debug_start_stopped;
    if (start_stopped) controller->stop();
    if (session.debug_server)
        debug_server_ = std::make_unique<rvx_debug_server>(rvx_get_opal_router(), *session.debug_server);
    opal_simulation_ = std::make_unique<rvx_opal_simulation>(
        system_component_->exec_control(), rvx_get_opal_simulation_time(), rvx_get_opal_global_events());
    system_component_->exec_control().begin_run(!start_stopped);
    if (controller) {
        opal_binding_ = std::make_unique<OpalSimulationBinding>(rvx_get_opal_router(), controller,
                                                                controller->get_scheduler_mapping());
        opal_binding_->beginRun();
    }
    if (session.statistics) statistics_ = std::make_unique<rvx_statistics>();
    if (session.run_time_seconds) {
        const sc_core::sc_time limit(*session.run_time_seconds, sc_core::SC_SEC);
        sc_core::sc_spawn(
            [limit] {
                sc_core::wait(limit);
                sc_core::sc_stop();
            },
            "rvx__run_time_limit");
    }
}

void rvx_xsm_base::finish() {
    if (terminated_) return;
    terminated_ = true;
    if (system_component_) system_component_->exec_control().end_run();
    // The in-process instances get their last messages before the remote
    // ones lose their connections.
    if (opal_simulation_) opal_simulation_->leave();
    if (opal_binding_) opal_binding_->endRun();
    if (debug_server_) debug_server_->close();
    idle_notifier_.reset();
    if (run_began_) save_session_checkpoint(debug_map_.interfaces(), *factory_);
    if (top_) driver_->terminate();
    if (statistics_) statistics_->print(std::cout, top_);
}

}  // namespace rvx
