// Diagnostic reports of the scheduler mapping, chosen by category with the
// flags of RVX_XSM_VERBOSE.
#pragma once

#include "rvx/rvx_report_handler_if.h"

#include <cstdint>

namespace rvx {

enum scheduler_diagnostic : uint32_t {
    kDiagEverything = 0x1,
    kDiagSystemC = 0x2,
    kDiagTimers = 0x10,
    kDiagThreads = 0x20,
    kDiagThreadSignals = 0x40,
    kDiagCallbacks = 0x80,
    kDiagStop = 0x100,
    kDiagSettings = 0x800,
};

// Message types: the class that reports.
inline constexpr const char* kTypeMapping = "rvx::scheduler_mapping";
inline constexpr const char* kTypeThread = "rvx::scheduler_mapping_Thread";
inline constexpr const char* kTypeTimer = "rvx::scheduler_mapping_Timer";
inline constexpr const char* kTypeThreadSignal = "rvx::scheduler_mapping_ThreadSignal";
inline constexpr const char* kTypeScThread = "rvx::scheduler_mapping_sc_thread";
inline constexpr const char* kTypeScMethod = "rvx::scheduler_mapping_sc_method";
inline constexpr const char* kTypeScEvent = "rvx::scheduler_mapping_sc_event";

// The flags of a RVX_XSM_VERBOSE value: 0x prefix hexadecimal, 0 octal,
// otherwise decimal; 0 for none.
uint32_t parse_diagnostic_flags(const char* text);

inline bool diagnostic_enabled(uint32_t flags, uint32_t category) {
    return (flags & (category | kDiagEverything)) != 0;
}

// A name for reports: "(NULL)" for none.
inline const char* name_or_null(const char* name) {
    return name ? name : "(NULL)";
}

// Reports at level 500 from "gen/rvx_scheduler_mapping".
void scheduler_report(const char* msg_type, int line, const char* format, ...) RVX_PRINTF_FORMAT(3, 4);

}  // namespace rvx

// Reports when `category` is enabled in the flags of `mapping`; the arguments
// are evaluated only then.
#define RVX_SCHED_REPORT(mapping, category, msg_type, ...)                                             \
    do {                                                                                               \
        if ((mapping)->diagnostic(category)) ::rvx::scheduler_report(msg_type, __LINE__, __VA_ARGS__); \
    } while (0)
