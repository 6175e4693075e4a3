// The program entry: takes its own options, starts the export layer with the
// simulation controller, builds the top module, runs SystemC and turns the
// run's errors and the reported exit codes into the exit status.
#include "gen/rvx_main_system.h"

#include "gen/report_log.h"
#include "gen/rvx_exit_code.h"
#include "gen/rvx_main_options.h"
#include "gen/rvx_report_handler.h"
#include "gen/rvx_simcontroller.h"
#include "gen/signal_stop.h"
#include "gen/systemc_scratch_pages.h"
#include "platform/top/top_factory.h"
#include "runtime/core_loader.h"
#include "runtime/environment.h"
#include "runtime/heap_arena.h"
#include "runtime/held_standard_streams.h"
#include "runtime/out_of_memory.h"
#include "runtime/process_exit.h"
#include "runtime/run_files.h"
#include "runtime/standard_output.h"
#include "rvx/framework/rvx_framework.h"
#include "rvx/framework/rvx_options.h"
#include "rvx/rvx_layer.h"

#include <tlm>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

rvx_xsm_ZRK_TQB2_Tessel_Z44_UVO::rvx_xsm_ZRK_TQB2_Tessel_Z44_UVO(const sc_core::sc_module_name& name)
    : sc_core::sc_module(name),
      rvx::rvx_xsm_base(std::string(sc_core::sc_module::name()),
                        new_ZRK_TQB2_Tessel_Z44_UVO_ComponentFactory()) {}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS

namespace {

const char* const kUsage =
    "-Q, --quantum N              Number of ticks to simulate per quantum (default to 10000)\n"
    "-M, --min-sync-latency N     Number of ticks to simulate before synchronizing. Events occurring\n"
    "                             at a higher frequency than this are missed\n"
    "                             (default to 100)\n"
    "    --log FILE               Log all SystemC reports into given FILE\n"
    "    --disable-model-exitcode Disables the retrieval of any exit code\n"
    "                             potentially returned by the model or a plugin\n"
    "    --version                Print version info\n";

constexpr const char* kBannerVariable = "GLW_RVX_DISABLE_BANNER";

// Error and fatal reports neither throw nor abort unless asked to keep them.
void soften_error_actions() {
    if (std::getenv("GLW_RVX_DISABLE_NON_DEFAULT_SYSC_ACTIONS")) return;
    for (sc_core::sc_severity severity : {sc_core::SC_FATAL, sc_core::SC_ERROR}) {
        const sc_core::sc_actions actions = sc_core::sc_report_handler::set_actions(severity, 0);
        sc_core::sc_report_handler::set_actions(severity, actions & ~(sc_core::SC_THROW | sc_core::SC_ABORT));
    }
}

// The kernel cannot go on without a thread's stack: it throws, and the run
// ends as out of memory.
void stop_without_stacks() {
    sc_core::sc_report_handler::set_actions(sc_core::SC_ID_STACK_SETUP_FAILED_, sc_core::SC_THROW);
}

bool is_stack_failure(const std::exception& error) {
    const auto* report = dynamic_cast<const sc_core::sc_report*>(&error);
    return report && std::strcmp(report->get_msg_type(), sc_core::SC_ID_STACK_SETUP_FAILED_) == 0;
}

// 1 when an exception left sc_start, else 0.
int run_simulation() {
    try {
        sc_core::sc_start();
    } catch (const std::bad_alloc&) {
        exitOutOfMemory();
    } catch (const std::exception& e) {
        if (is_stack_failure(e)) exitOutOfMemory();
        std::cerr << "ERROR: uncaught exception occurred. Exception message follows:\n"
                  << e.what() << std::endl;
        return 1;
    } catch (...) {
        std::cerr << "ERROR: uncaught exception occurred. Terminating program!" << std::endl;
        return 1;
    }
    return 0;
}

// The processor-model library, which building the tree needs: a program
// without a usable one stops before building anything, with one line.
void requireProcessorLibrary() {
    try {
        loadProcessorLibrary();
    } catch (const std::exception& e) {
        std::cerr << "error: " << e.what() << std::endl;
        exitProcess(1);
    }
}

// Opens the report log, which takes the reports that would show; false,
// and why on standard error, when it cannot.
bool openLog(const std::string& name) {
    const std::string problem = rvx::open_report_log(name);
    if (!problem.empty()) {
        std::cerr << "error: cannot write the log file " << rvx::quoted(name) << ": " << problem << std::endl;
        return false;
    }
    sc_core::sc_report_handler::suppress(sc_core::SC_DISPLAY);
    return true;
}

// sc_main's work, which ends the process; out of memory anywhere in it is
// one line and status 1.
[[noreturn]] void run_program(int argc, char** argv) {
    using namespace ZRK_TQB2_Tessel_Z44_UVO_NMS;
    GLWEnvironmentVariables::set_env_nonempty(kBannerVariable, "1");
    sc_core::sc_report_handler::force(sc_core::SC_DISPLAY);

    rvx::rvx_main_settings settings;
    const rvx::rvx_main_extraction extraction = rvx::extract_main_options(argc, argv, settings);
    if (!extraction.error.empty()) {
        std::cerr << extraction.error << std::flush;
        exitProcess(1);
    }
    sc_core::sc_report_handler::set_handler(rvx::handle_report);
    if (settings.version_only) GLWEnvironmentVariables::unset_env(kBannerVariable);

    rvx::rvx_simcontroller* controller = rvx::rvx_simcontroller::instance();
    // Lives until the process ends: a stop during the exit steps is taken as
    // one during the run is.
    new rvx::signal_stop(*controller);
    rvx::rvx_initialize(kPlatformName, controller);
    rvx::rvx_set_single_xsm();
    soften_error_actions();
    stop_without_stacks();

    auto* top = new rvx_xsm_ZRK_TQB2_Tessel_Z44_UVO(kPlatformName);
    rvx::rvx_parse_and_configure(extraction.argc, argv, kUsage, true);
    // Once the command line has named the run's inputs (what goes wrong
    // before goes to standard error): the log is none of them.
    if (settings.log_file && !openLog(*settings.log_file)) exitProcess(1);
    requireProcessorLibrary();
    tlm::tlm_global_quantum::instance().set(
        sc_core::sc_time(settings.quantum_ticks / rvx::kMainTicksPerSecond, sc_core::SC_SEC));
    rvx::rvx_set_min_sync_latency(settings.min_sync_latency_ticks / rvx::kMainTicksPerSecond);

    const int escaped = settings.version_only ? 0 : run_simulation();
    // The tree is left for the process's end to take back.
    top->end_run();
    rvx::finish_reports();

    const rvx::rvx_run_errors errors{
        escaped, static_cast<int>(sc_core::sc_report_handler::get_count(sc_core::SC_ERROR)),
        static_cast<int>(sc_core::sc_report_handler::get_count(sc_core::SC_FATAL)),
        rvx::rvx_get_error_count()};
    int exit_code = rvx::compute_exit_code(errors, settings.exitcode_retrieval, rvx::rvx_get_exitcode_list(),
                                           rvx::rvx_get_curr_report_handler());
    // The log up to the reports of the exit code just made: a write that
    // failed is an error (standard output is judged at the very end).
    if (rvx::report_log_failed()) exit_code = std::max(exit_code, 1);
    // The tree is not taken apart and host threads its components started
    // may still run: the process ends here, through its exit steps, without
    // static destructors; they settle the status (process_exit.h).
    exitProcess(rvx::process_exit_status(exit_code));
}

// The first of the program's own work: the arguments are those of main.
void shareOneHeapArenaFirst(int, char**, char** environment) {
    shareOneHeapArena(environment);
}

}  // namespace

// Before any constructor of the program or of the libraries it loads can
// start a thread that allocates (heap_arena.h).
[[gnu::section(".preinit_array"),
  gnu::used]] void (*const kShareOneHeapArenaFirst)(int, char**, char**) = shareOneHeapArenaFirst;

extern "C" int sc_main(int argc, char** argv) {
    holdClosedStandardStreams();
    glr::holdStandardStreams();
    glr::keepRunFiles();
    exitWhenOutOfMemory();
    releaseSystemCScratchPages();
    try {
        run_program(argc, argv);
    } catch (const std::bad_alloc&) {
        exitOutOfMemory();
    }
}
