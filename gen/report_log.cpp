#include "gen/report_log.h"

#include "runtime/output_file.h"
#include "runtime/text/shown_text.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <optional>

namespace rvx {

namespace {

// Reports may come from the asynchronous report worker as well as from the
// simulation thread.
struct ReportLog {
    std::mutex mutex;
    std::optional<glr::HeldOutputFile> file;
    std::string name;
    std::atomic<bool> failed{false};
};

// Made on first use and kept until the process ends: reports made while the
// process exits are logged too.
ReportLog& report_log() {
    static ReportLog* const log = new ReportLog;
    return *log;
}

void write_to_log(const sc_core::sc_report& report) {
    ReportLog& log = report_log();
    const std::lock_guard<std::mutex> lock(log.mutex);
    if (!log.file) return;
    const std::string line =
        report.get_time().to_string() + ": " + sc_core::sc_report_compose_message(report) + "\n";
    if (log.file->write(line.data(), line.size())) return;
    std::fprintf(stderr, "error: could not write to the log file %s: %s\n", glr::quoted(log.name).c_str(),
                 log.file->problem().c_str());
    // A write given up at a stop is no failure of the run: the stop decides its status.
    if (!log.file->givenUp()) log.failed = true;
    log.file.reset();
}

}  // namespace

std::string open_report_log(const std::string& name) {
    ReportLog& log = report_log();
    const std::lock_guard<std::mutex> lock(log.mutex);
    log.name = name;
    const std::string problem = log.file.emplace(name).problem();
    if (!problem.empty()) log.file.reset();
    return problem;
}

void handle_report(const sc_core::sc_report& report, const sc_core::sc_actions& actions) {
    if (actions & sc_core::SC_LOG) write_to_log(report);
    sc_core::sc_report_handler::default_handler(report, actions & ~sc_core::SC_LOG);
}

bool report_log_failed() {
    return report_log().failed;
}

}  // namespace rvx
