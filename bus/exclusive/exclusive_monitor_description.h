// The description of "QFXBusExclusiveMonitor" as its factory publishes it:
// one row of the component-description form with its eleven parameters in
// id order. The component reads its parameters by these rows' names and
// defaults, so the table is written once.
#pragma once

#include <cstdint>
#include <iterator>

#include "bus/protocol/component_description.h"
#include "debug/core/qedi_parameter_records.h"

namespace qfx {
namespace exclusive_monitor {

// The parameter ids, which are also the rows of kParameters.
enum ParameterId : uint32_t {
    kEnableComponent,
    kNumberOfMonitors,
    kLog2GranuleSize,
    kMatchAccessWidth,
    kMonitorNonExclStores,
    kClearOnAtomicFromSameMaster,
    kMatchSecureState,
    kShareabilityDomain,
    kApplyWidthToNonExclStores,
    kClearOnStrexAddressMismatch,
    kMonitorAccessLevel,
};

inline constexpr uint32_t kBool = quorix::QEDI_PARAM_BOOL;
inline constexpr uint32_t kInt = quorix::QEDI_PARAM_INT;

// clang-format off
inline constexpr ParameterRow kParameters[] = {
    {"enable_component", kBool, 0, 1, 1, "Enable component"},
    {"number_of_monitors", kInt, 1, 4294967295, 8, "Number of monitors"},
    {"log2_granule_size", kInt, 0, 11, 0, "log2 of address granule size"},
    {"match_access_width", kBool, 0, 1, 0, "Fail STREX if not the same access width as LDREX"},
    {"monitor_non_excl_stores", kBool, 0, 1, 0, "Monitor non-exclusive stores from the same master"},
    {"exclusive_monitor_clear_on_atomic_from_same_master", kBool, 0, 1, 1, "Monitor atomics from the same master"},
    {"match_secure_state", kBool, 0, 1, 1, "Treat the secure state like an address bit"},
    {"shareability_domain", kInt, 0, 3, 3,
     "Maximum shareability domain of interest, transactions outside of the domain will pass through "
     "un-monitored (0-non-shared, 1-inner, 2-outer, 3-system)"},
    {"apply_access_width_criteria_to_non_excl_stores", kBool, 0, 1, 1,
     "Apply the given exclusive store width matching criteria to non-exclusive stores"},
    {"clear_on_strex_address_mismatch", kBool, 0, 1, 1,
     "Whether monitor is cleared when strex fails due to address mismatch"},
    {"monitor_access_level", kInt, 0, 2, 0,
     "0: Monitor all accesses, 1: Monitor all accesses except WriteBack, 2: Only monitor accesses with "
     "memory type NonCacheable or Device"},
};
// clang-format on

inline constexpr ComponentDescriptionRow kDescription{
    "QFXBusExclusiveMonitor", "unreleased", "Global exclusive monitor", "Bus", kParameters,
    std::size(kParameters)};

}  // namespace exclusive_monitor
}  // namespace qfx
