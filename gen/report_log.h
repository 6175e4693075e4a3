// The report log (--log FILE): the reports whose actions include SC_LOG are
// written as SystemC's default handler writes its log ("<time>: <message>"),
// but through the file opened and checked at start, never opened again by its
// name. The first failed write is reported once on standard error and the log
// is dropped; the run goes on and its status becomes 1. A write that waits for
// a reader that takes nothing is given up at a SIGINT or SIGTERM, reported
// the same way, and the status is the signal's.
#pragma once

#include <systemc>

#include <string>

namespace rvx {

// Opens the log: "" when it takes output, else why it cannot.
std::string open_report_log(const std::string& name);

// The program's SystemC report handler: logs, then leaves every other action
// to the default handler.
void handle_report(const sc_core::sc_report& report, const sc_core::sc_actions& actions);

// Whether a write to the log failed.
bool report_log_failed();

}  // namespace rvx
