// The program's exit code from the run's error counts and the exit codes
// that the model and plug-ins reported.
#pragma once

#include "rvx/framework/rvx_framework.h"
#include "rvx/rvx_report_handler_if.h"

#include <vector>

namespace rvx {

struct rvx_run_errors {
    int escaped_exceptions;
    int systemc_errors;
    int systemc_fatals;
    int layer_errors;
};

// 1 when any error was counted, else 0; then, with `retrieval`, raised to
// the highest reported exit code. Each step is reported through `reports`
// (may be null) at verbosity 500.
int compute_exit_code(const rvx_run_errors& errors, bool retrieval,
                      const std::vector<rvx_exitcode_record>& reported, rvx_report_handler_if* reports);

// The status to hand the operating system, which keeps only the low byte:
// a non-zero multiple of 256 would read as success, so it becomes 255.
int process_exit_status(int exit_code);

}  // namespace rvx
