/*
 * Formats printf-style messages and passes them to SystemC's report handler, optionally moving
 * display and logging to a worker thread. In that mode each report is copied into a queue; the
 * worker shows and frees the copy, while the reporting thread carries out the remaining actions.
 * The queue and its size are file-wide state, set up by the handler's constructor and torn down by
 * finish_reports(), which first puts the direct handler back.
 */
#include "gen/rvx_report_handler.h"

#include "gen/report_format.h"
#include "gen/report_log.h"
#include "gen/tx_active_object.h"
#include "runtime/environment.h"
#include "rvx/rvx_layer.h"

#include <systemc>

#include <cstdlib>
#include <string>

namespace rvx {

namespace {

using ReportQueue = TxActiveObject<rvx_report_handler::report_t>;

constexpr size_t kDefaultAsyncQueueSize = 4096;
constexpr sc_core::sc_actions kWorkerActions = sc_core::SC_DISPLAY | sc_core::SC_LOG;
constexpr sc_core::sc_actions kEndingActions = sc_core::SC_THROW | sc_core::SC_STOP | sc_core::SC_ABORT;
constexpr const char* kUnknown = "(unknown)";
constexpr const char* kDeprecationHint =
    "You can turn off warnings about\n"
    "              Glintworks deprecated features by placing this method call\n"
    "              as the first statement in your sc_main() function:\n"
    "\n"
    "  sc_core::sc_report_handler::set_actions(rvx::RVX_ID_GLW_DEPRECATION, sc_core::SC_DO_NOTHING);\n";

ReportQueue* g_queue = nullptr;
size_t g_queue_size = 0;
rvx_report_handler* g_handler = nullptr;

bool read_env(const char* name, std::string& value) {
    return GLWEnvironmentVariables::try_get_env(name, value, false);
}

// Leaves value untouched when the variable is unset, so callers can preload a default. Text that
// does not start with a number reads as 0.
bool read_env_int(const char* name, long& value) {
    std::string text;
    if (!read_env(name, text)) return false;
    value = std::strtol(text.c_str(), nullptr, 10);
    return true;
}

// The worker displays and logs; the ending actions end it after this report.
bool serve_report(rvx_report_handler::report_t& entry) {
    bool more = (entry.actions & kEndingActions) == 0;
    // The closing entry from stop_async_reports() carries no report, only SC_STOP, which ends the
    // worker.
    if (entry.report) {
        handle_report(*entry.report, entry.actions & kWorkerActions);
        delete entry.report;
    }
    return more;
}

// Display and log go to the worker; every other action happens here, in the
// reporting thread. Once the worker has ended the report is handled here whole.
void async_report_handler(const sc_core::sc_report& report, const sc_core::sc_actions& actions) {
    // The worker may run after this call has returned, so it needs its own copy of the report. The
    // entry owns that copy: serve_report() deletes it, or this function does when the post is
    // refused.
    rvx_report_handler::report_t entry{new sc_core::sc_report(report), actions};
    if (!g_queue->post(entry)) {
        delete entry.report;
        handle_report(report, actions);
        return;
    }
    // For display, log and throw, the worker gets the first two and the throw happens here, so
    // that the exception unwinds the reporting thread's stack.
    sc_core::sc_actions rest = actions & ~kWorkerActions;
    if (rest) handle_report(report, rest);
}

void start_async_reports() {
    long size = static_cast<long>(kDefaultAsyncQueueSize);
    // Zero, negative or non-numeric settings give a queue of one entry; an unset variable keeps
    // 4096.
    if (read_env_int("GLW_RVX_ASYNC_REPORT_MAX_SIZE", size) && size < 1) size = 1;
    g_queue_size = static_cast<size_t>(size);
    // The queue must exist before the handler is installed, because async_report_handler() uses
    // g_queue without a null check.
    g_queue = ReportQueue::create(g_queue_size, serve_report, "GLW ActiveObject");
    sc_core::sc_report_handler::set_handler(async_report_handler);
}

void stop_async_reports() {
    // Entries that finish() hands back still own their report copies, so they are freed here.
    for (auto& rest : g_queue->finish({nullptr, sc_core::SC_STOP})) delete rest.report;
    delete g_queue;
    g_queue = nullptr;
    g_queue_size = 0;
}

void emit(sc_core::sc_severity severity, int verbosity, const char* msg_type, const char* file, int line,
          const char* format, va_list args) {
    std::string text = format_report(format, args);
    const char* type = msg_type ? msg_type : kUnknown;
    const char* where = file ? file : kUnknown;
    // Only informational reports carry a verbosity; for the other severities the argument is
    // ignored.
    if (severity == sc_core::SC_INFO)
        sc_core::sc_report_handler::report(severity, type, text.c_str(), verbosity, where, line);
    else
        sc_core::sc_report_handler::report(severity, type, text.c_str(), where, line);
}

}  // namespace

rvx_report_handler::rvx_report_handler() {
    long level = 0;
    if (read_env_int("GLW_RVX_DEPRECATION_WARNINGS", level) && level < 1)
        sc_core::sc_report_handler::set_actions(RVX_ID_GLW_DEPRECATION, sc_core::SC_DO_NOTHING);
    if (read_env_int("GLW_RVX_VERBOSITY_LEVEL", level))
        sc_core::sc_report_handler::set_verbosity_level(static_cast<int>(level));
    std::string ignored;
    // The variable's presence is what counts; its value is not looked at.
    if (read_env("GLW_RVX_ENABLE_ASYNC_REPORT", ignored)) start_async_reports();
}

rvx_report_handler::~rvx_report_handler() {
    g_handler = nullptr;
    finish_reports();
}

void rvx_report_handler::set_verbosity(int level) {
    sc_core::sc_report_handler::set_verbosity_level(level);
}

int rvx_report_handler::get_verbosity() {
    return sc_core::sc_report_handler::get_verbosity_level();
}

void rvx_report_handler::info(const char* msg_type, const char* file, int line, const char* format, ...) {
    if (get_verbosity() < sc_core::SC_MEDIUM) return;
    va_list args;
    va_start(args, format);
    emit(sc_core::SC_INFO, sc_core::SC_MEDIUM, msg_type, file, line, format, args);
    va_end(args);
}

void rvx_report_handler::info_at_verbosity(int verbosity, const char* msg_type, const char* file, int line,
                                           const char* format, ...) {
    // Tested before formatting, so a filtered message costs no text: at level 200, a message of
    // verbosity 500 stops here.
    if (get_verbosity() < verbosity) return;
    va_list args;
    va_start(args, format);
    emit(sc_core::SC_INFO, verbosity, msg_type, file, line, format, args);
    va_end(args);
}

// Warnings, errors and fatals skip the verbosity test and always reach SystemC's handler.
void rvx_report_handler::warning(const char* msg_type, const char* file, int line, const char* format, ...) {
    va_list args;
    va_start(args, format);
    emit(sc_core::SC_WARNING, sc_core::SC_MEDIUM, msg_type, file, line, format, args);
    va_end(args);
}

void rvx_report_handler::error(const char* msg_type, const char* file, int line, const char* format, ...) {
    va_list args;
    va_start(args, format);
    emit(sc_core::SC_ERROR, sc_core::SC_MEDIUM, msg_type, file, line, format, args);
    va_end(args);
}

void rvx_report_handler::fatal(const char* msg_type, const char* file, int line, const char* format, ...) {
    va_list args;
    va_start(args, format);
    emit(sc_core::SC_FATAL, sc_core::SC_MEDIUM, msg_type, file, line, format, args);
    va_end(args);
}

size_t rvx_report_handler::async_queue_size() {
    return g_queue_size;
}

void finish_reports() {
    static bool finished = false;
    if (finished) return;
    // Set before any work, so a later call, such as the one from the destructor after an explicit
    // finish, does nothing and the hint appears at most once.
    finished = true;
    // The direct handler goes in before the queue is deleted; reports made from here on, including
    // the hint below, must not reach g_queue.
    sc_core::sc_report_handler::set_handler(handle_report);
    if (g_queue) stop_async_reports();
    // The hint is reported under the deprecation type itself, so actions set for that type govern
    // it too.
    if (sc_core::sc_report_handler::get_count(RVX_ID_GLW_DEPRECATION) > 0)
        sc_core::sc_report_handler::report(sc_core::SC_INFO, RVX_ID_GLW_DEPRECATION, kDeprecationHint,
                                           "gen/rvx_report_handler", 168);
}

rvx_report_handler* getReportHandler() {
    // Built on the first call, which is when the constructor reads the environment; variables set
    // later have no effect on it.
    static rvx_report_handler handler;
    g_handler = &handler;
    return g_handler;
}

}  // namespace rvx
