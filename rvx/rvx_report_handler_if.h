// The report handler the export layer sends its messages through.
#pragma once

#define RVX_PRINTF_FORMAT(fmt, args) __attribute__((format(printf, fmt, args)))

namespace rvx {

// The verbosity of the layer's own diagnostic reports (SystemC's debug level).
inline constexpr int kDebugVerbosity = 500;

class rvx_report_handler_if {
public:
    virtual void set_verbosity(int level) = 0;
    virtual int get_verbosity() = 0;
    // Reported when the verbosity is at least 200 (SystemC's medium level).
    virtual void info(const char* msg_type, const char* file, int line, const char* format, ...)
        RVX_PRINTF_FORMAT(5, 6) = 0;
    // Reported when the verbosity is at least `verbosity`.
    virtual void info_at_verbosity(int verbosity, const char* msg_type, const char* file, int line,
                                   const char* format, ...) RVX_PRINTF_FORMAT(6, 7) = 0;
    virtual void warning(const char* msg_type, const char* file, int line, const char* format, ...)
        RVX_PRINTF_FORMAT(5, 6) = 0;
    virtual void error(const char* msg_type, const char* file, int line, const char* format, ...)
        RVX_PRINTF_FORMAT(5, 6) = 0;
    virtual void fatal(const char* msg_type, const char* file, int line, const char* format, ...)
        RVX_PRINTF_FORMAT(5, 6) = 0;
    virtual ~rvx_report_handler_if() = default;
};

}  // namespace rvx
