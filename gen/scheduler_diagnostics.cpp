/*
 * Turns the verbosity text into category flags and passes the mapping's diagnostics to the report
 * handler, formatting them only at debug verbosity.
 */
#include "gen/scheduler_diagnostics.h"

#include "gen/report_format.h"
#include "gen/rvx_report_handler.h"

#include <cstdarg>
#include <cstdlib>
#include <string>

namespace rvx {

namespace {}

// "0x110" selects timers and stop (0x10 and 0x100); text without a number gives 0, like null.
uint32_t parse_diagnostic_flags(const char* text) {
    if (!text) return 0;
    return static_cast<uint32_t>(std::strtoul(text, nullptr, 0));
}

void scheduler_report(const char* msg_type, int line, const char* format, ...) {
    rvx_report_handler* handler = getReportHandler();
    if (handler->get_verbosity() < kDebugVerbosity) return;
    va_list args;
    va_start(args, format);
    std::string text = format_report(format, args);
    va_end(args);
    handler->info_at_verbosity(kDebugVerbosity, msg_type, "gen/rvx_scheduler_mapping", line, "%s",
                               text.c_str());
}

}  // namespace rvx
