/*
 * Turns the command line into settings in one process-wide session, and keeps the error count, the
 * exit codes and the mark that the run has begun. rvx_parse_and_configure prints the banner,
 * parses the options and hands them to apply, which fills the session or, for help and listings,
 * prints and exits. Failures on this path arrive as exceptions and, lack of memory apart, become
 * one line on standard error. The subsystem must exist before the call, since its factory is used
 * to check the settings and supply the listings.
 */
#include "rvx/framework/rvx_framework.h"

#include "runtime/process_exit.h"
#include "rvx/framework/rvx_options.h"
#include "rvx/framework/rvx_parameter_catalog.h"
#include "rvx/framework/rvx_session.h"
#include "rvx/framework/rvx_xsm_base.h"
#include "rvx/rvx_layer.h"
#include "runtime/environment.h"
#include "runtime/layer_version.h"
#include "runtime/out_of_memory.h"
#include "runtime/run_files.h"

#include <systemc>

#include <atomic>
#include <iostream>
#include <mutex>
#include <new>

namespace rvx {

namespace {

std::atomic<bool> g_single_xsm{false};
std::atomic<int> g_error_count{0};
std::atomic<bool> g_run_began{false};
// Guards the list below; the flags and the counter above are atomic and need no lock.
std::mutex g_exitcode_mutex;
std::vector<rvx_exitcode_record> g_exitcodes;

// The message of an exception as one line: trailing line ends removed,
// inner ones joined with "; ".
std::string one_line(const char* text) {
    std::string line = text ? text : "";
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    // Each search resumes at the replaced place, and since "; " holds no line feed the loop moves
    // on: a text of lines "a" and "b" becomes "a; b".
    for (size_t at = line.find('\n'); at != std::string::npos; at = line.find('\n', at))
        line.replace(at, 1, "; ");
    return line;
}

// What the run will read, known before any output is opened: no output may
// be one of these files (configuration files are noted as they are read).
void note_inputs(const rvx_session& session) {
    for (const rvx_image_load& load : session.loads) glr::noteRunInputAt(load.file);
    for (const std::string& plugin : session.trace_plugins) glr::noteRunInputAt(plugin);
    if (session.restore_checkpoint) glr::noteRunInputsBelow(*session.restore_checkpoint);
}

void apply(const rvx_options& options, const char* program, const char* usage) {
    // Help is answered before the subsystem is looked up, so it works without one.
    if (options.help) {
        std::cout << "Usage: " << program << " [options]\n" << (usage ? usage : "") << options_help();
        exitProcess(0);
    }
    rvx_xsm_base* xsm = rvx_get_current_xsm();
    if (!xsm) throw rvx_usage_error("no subsystem to configure");
    // A setting is checked by walking to its instance; only a listing reads
    // the whole tree's metadata.
    const bool listing = options.list_components || options.list_parameters != listing_format::none;
    rvx_session& session = rvx_get_session();
    session.params = checked_settings(xsm->factory(), options.settings);
    // The limit is checked against the SystemC time resolution in force now; a resolution set
    // later would not be the one it was checked against.
    if (options.run_time_seconds)
        session.run_time_seconds =
            checked_run_time(*options.run_time_seconds, sc_core::sc_get_time_resolution().to_seconds());
    session.statistics = options.statistics;
    session.trace_plugins = options.trace_plugins;
    session.loads = options.loads;
    // The answer time is read from the environment only when a debug port is given, so without one
    // a bad value there raises no error. An address left out keeps the default of the settings
    // structure.
    if (options.debug_port) {
        rvx_debug_server_settings server;
        server.port = *options.debug_port;
        if (options.debug_address) server.address = *options.debug_address;
        server.answer = rvx_answer_time_from_environment();
        session.debug_server = server;
    }
    session.debug_start_stopped = options.debug_start_stopped;
    session.restore_checkpoint = options.restore_checkpoint;
    session.save_checkpoint = options.save_checkpoint;
    note_inputs(session);
    // The session is filled even for a listing, so a failure in any step above wins over the
    // listing.
    if (!listing) return;
    const rvx_parameter_catalog catalog(xsm->factory());
    if (options.list_components) catalog.list_components(std::cout);
    if (options.list_parameters == listing_format::text)
        catalog.list_parameters_text(std::cout);
    else if (options.list_parameters == listing_format::json)
        catalog.list_parameters_json(std::cout);
    exitProcess(0);
}

// Printed unless GLW_RVX_DISABLE_BANNER is set.
void print_banner() {
    if (GLWEnvironmentVariables::is_env_present_noexcept("GLW_RVX_DISABLE_BANNER")) return;
    std::cout << rvx_get_platform_name() << ": SystemC export layer " << kLayerVersionText << " on SystemC "
              << sc_core::sc_release() << std::endl;
}

}  // namespace

rvx_session& rvx_get_session() {
    // Built on first use, so it is available whatever the order of static initialisation in other
    // files.
    static rvx_session session;
    return session;
}

void rvx_set_single_xsm() {
    g_single_xsm = true;
}
bool rvx_is_single_xsm() {
    return g_single_xsm;
}

void rvx_parse_and_configure(int argc, char** argv, const char* usage, bool exit_on_error) {
    print_banner();
    try {
        apply(parse_options(argc, argv), argc > 0 && argv[0] ? argv[0] : "program", usage);
    } catch (const std::bad_alloc&) {
        // Caught ahead of std::exception, its base, whose handler builds a string and so needs
        // memory itself.
        exitOutOfMemory();
    } catch (const std::exception& e) {
        std::cerr << "error: " << one_line(e.what()) << std::endl;
        if (exit_on_error) exitProcess(1);
        // The caller goes on after this: the failure is kept in the error count, and the session
        // holds whatever was stored before the exception.
        rvx_add_error();
    }
}

void rvx_set_min_sync_latency(double seconds) {
    rvx_get_session().min_sync_latency_seconds = seconds;
}
double rvx_get_min_sync_latency() {
    return rvx_get_session().min_sync_latency_seconds;
}

bool rvx_run_began() {
    return g_run_began;
}
void rvx_mark_run_begun() {
    g_run_began = true;
}

// A read of one of the run's outputs that was refused is an error of the run.
int rvx_get_error_count() {
    // Summed at each call, so the count can rise with no rvx_add_error call in between.
    return g_error_count + glr::runReadsRefused();
}
void rvx_add_error() {
    ++g_error_count;
}

void rvx_add_exitcode(const rvx_exitcode_record& record) {
    std::lock_guard<std::mutex> lock(g_exitcode_mutex);
    g_exitcodes.push_back(record);
}

std::vector<rvx_exitcode_record> rvx_get_exitcode_list() {
    // The copy is made under the lock, so the caller can go through it while other threads add
    // records.
    std::lock_guard<std::mutex> lock(g_exitcode_mutex);
    return g_exitcodes;
}

}  // namespace rvx
