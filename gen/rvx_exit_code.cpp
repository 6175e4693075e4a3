/*
 * Folds the run's error counts and the reported exit codes into one number, then maps that number
 * to a status whose low byte cannot hide a failure. The first step keeps the full int so that
 * codes can be compared before anything is cut to a byte.
 */
#include "gen/rvx_exit_code.h"

namespace rvx {

namespace {
constexpr const char* kMsgType = "SimulationEngine";
constexpr const char* kSource = "gen/rvx_main_system";
}  // namespace

int compute_exit_code(const rvx_run_errors& errors, bool retrieval,
                      const std::vector<rvx_exitcode_record>& reported, rvx_report_handler_if* reports) {
    const int sum =
        errors.escaped_exceptions + errors.systemc_errors + errors.systemc_fatals + errors.layer_errors;
    int result = sum != 0 ? 1 : 0;
    if (reports)
        reports->info_at_verbosity(kDebugVerbosity, kMsgType, kSource, __LINE__,
                                   "sc_main(): %d errors returned by the simulation, exitcode set to %d", sum,
                                   result);
    if (!retrieval) return result;
    for (const rvx_exitcode_record& record : reported) {
        if (reports)
            reports->info_at_verbosity(kDebugVerbosity, kMsgType, kSource, __LINE__,
                                       "sc_main(): rvx_get_exitcode_list() provided exitcode %d",
                                       record.exitcode);
        // Reported codes can only raise the result: with one error counted, codes 0, 3 and 2 give
        // 3, and negative codes change nothing.
        if (record.exitcode > result) result = record.exitcode;
    }
    if (reports)
        reports->info_at_verbosity(
            kDebugVerbosity, kMsgType, kSource, __LINE__,
            "sc_main(): current highest (most positive) exitcode found %d (truncated to one "
            "byte %d)",
            result, result & 0xFF);
    return result;
}

int process_exit_status(int exit_code) {
    // 256 and 512 become 255, while 257 passes through and arrives as 1.
    if (exit_code != 0 && exit_code % 256 == 0) return 255;
    return exit_code;
}

}  // namespace rvx
