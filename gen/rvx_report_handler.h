// The program's report handler: formats printf-style reports for the SystemC
// report handler and can move their display and logging to a worker thread.
#pragma once

#include "rvx/rvx_report_handler_if.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace sc_core {
class sc_report;
}

namespace rvx {

class rvx_report_handler : public rvx_report_handler_if {
public:
    // One queued report: a copy owned by the queue and its SystemC actions.
    struct report_t {
        sc_core::sc_report* report;
        uint32_t actions;
    };

    // Reads GLW_RVX_DEPRECATION_WARNINGS, GLW_RVX_VERBOSITY_LEVEL,
    // GLW_RVX_ENABLE_ASYNC_REPORT and GLW_RVX_ASYNC_REPORT_MAX_SIZE.
    rvx_report_handler();
    ~rvx_report_handler() override;

    void set_verbosity(int level) override;
    int get_verbosity() override;
    void info(const char* msg_type, const char* file, int line, const char* format, ...) override
        RVX_PRINTF_FORMAT(5, 6);
    void info_at_verbosity(int verbosity, const char* msg_type, const char* file, int line,
                           const char* format, ...) override RVX_PRINTF_FORMAT(6, 7);
    void warning(const char* msg_type, const char* file, int line, const char* format, ...) override
        RVX_PRINTF_FORMAT(5, 6);
    void error(const char* msg_type, const char* file, int line, const char* format, ...) override
        RVX_PRINTF_FORMAT(5, 6);
    void fatal(const char* msg_type, const char* file, int line, const char* format, ...) override
        RVX_PRINTF_FORMAT(5, 6);

    // The capacity of the asynchronous queue, 0 when reports are synchronous.
    static size_t async_queue_size();
};

// The one handler, built on the first call.
rvx_report_handler* getReportHandler();

// Makes the reports of the handler's end: the worker ends once what it holds
// is displayed and logged, and the closing hint is reported; reports made
// later are handled where they are made. The program calls it before it
// decides its exit status, the handler's destructor otherwise; once only.
void finish_reports();

}  // namespace rvx
