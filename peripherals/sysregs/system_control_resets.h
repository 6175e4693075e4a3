// The reset requests that the system control block evaluates, as data: for
// request n (1 to 9, syndrome bit n) its input port, its class, whether
// RESET_MASK gates it and whether platform type 0, which evaluates the
// processors' system reset requests alone, sees it. Request 9 is the software request of SWRESET bit 9;
// bit 0 of the syndrome is the power-on reset itself.
#pragma once

#include <cstdint>

namespace loom::periph {

enum class ResetClass : uint8_t { PowerOn, Warm };

struct ResetRequestRow {
    const char* input;  // null for the software request
    ResetClass resetClass;
    bool maskable;
    bool onPlatformZero;
};

inline constexpr ResetRequestRow kResetRequests[] = {
    {"nonsecure_watchdog_reset_request", ResetClass::PowerOn, true, false},
    {"secure_watchdog_reset_request", ResetClass::PowerOn, false, false},
    {"slow_clock_watchdog_reset_request", ResetClass::PowerOn, false, false},
    {"system_reset_cpu0_reset_request", ResetClass::Warm, true, true},
    {"system_reset_cpu1_reset_request", ResetClass::Warm, true, true},
    {"lockup_cpu0_reset_request", ResetClass::PowerOn, true, false},
    {"lockup_cpu1_reset_request", ResetClass::PowerOn, true, false},
    {"external_warm_reset_request", ResetClass::Warm, false, false},
    {nullptr, ResetClass::Warm, false, false},
};

inline constexpr uint32_t kResetRequestCount = sizeof(kResetRequests) / sizeof(kResetRequests[0]);
// The requests that arrive on inputs: all but the last.
inline constexpr uint32_t kResetRequestInputCount = kResetRequestCount - 1;
inline constexpr uint32_t kSoftwareResetRequest = kResetRequestCount - 1;

// Syndrome bit of the request at table index `index`.
constexpr uint32_t resetSyndromeBit(uint32_t index) {
    return 1u << (index + 1);
}

}  // namespace loom::periph
