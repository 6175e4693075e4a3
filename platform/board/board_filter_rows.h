// The records of the board's parameter filters: every key a filter holds,
// with the id's kind bit saying how the board supplies the value (forwarded:
// one of its own parameters unchanged; set by parent: a constant or a value
// it derives; override: published with the filter's default, which the board
// writes only where none is given). Each table lists the keys of one filter
// family; records the HLX-200's or the catalogue's filters already hold are
// taken from there.
#pragma once

#include <string_view>

#include "framework/generated/parameter_row.h"
#include "peripherals/catalog/catalog_filters.h"
#include "platform/board/board_parameters.h"
#include "platform/hlx200/hlx200_filter_rows.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {
namespace board {

using loom::forwardedEntry;
using loom::kNoMaximum;
using loom::kNoMinimum;
using loom::overrideEntry;
using loom::setByParentEntry;

// The board's own record of `name`, forwarded unchanged.
constexpr loom::ParameterRow forwardedOwn(std::string_view name) {
    for (const loom::ParameterRow& row : kFactoryParameters) {
        if (name == row.name) return forwardedEntry(row);
    }
    throw "not a parameter of the board";
}

// The HLX-200's own record of `name`, forwarded unchanged.
constexpr loom::ParameterRow forwardedToHlx200(std::string_view name) {
    for (const loom::ParameterRow& row : hlx200::kFactoryParameters) {
        if (name == row.name) return forwardedEntry(row);
    }
    throw "not a parameter of the HLX-200";
}

inline constexpr const auto& kClockDividerEntries = hlx200::kClockDividerEntries;
inline constexpr const auto& kExclusiveMonitorEntries = hlx200::kExclusiveMonitorEntries;
inline constexpr const auto& kGpioTestEnableEntries = catalog::kGpioTestEnableEntries;
// The three controllers of the expansion memories take the board's gating.
inline constexpr const auto& kMemoryProtectionEntries = hlx200::kMemoryProtectionEntries;

inline constexpr loom::ParameterRow kVisualisationEntries[] = {
    forwardedEntry(stringParameter("cpu_name", "", false, "CPU name displayed in window title")),
};

inline constexpr loom::ParameterRow kVgaEntries[] = {
    forwardedOwn("SCC_ID.AN"),
    forwardedOwn("SCC_ID.Revision"),
    forwardedOwn("SCC_ID.Variant"),
};

inline constexpr loom::ParameterRow kStubMemoryEntries[] = {
    setByParentEntry(intParameter("fill1", kNoMinimum, kNoMaximum, 0xdfdfdfcf, "0xdfdfdfcf", false,
                                  "Fill pattern 1, initialise memory at start of simulation with "
                                  "alternating fill1, fill2 pattern")),
    setByParentEntry(intParameter("fill2", kNoMinimum, kNoMaximum, 0xcfdfdfdf, "0xcfdfdfdf", false,
                                  "Fill pattern 2, initialise memory at start of simulation with "
                                  "alternating fill1, fill2 pattern")),
};

inline constexpr loom::ParameterRow kWarningMemoryEntries[] = {
    setByParentEntry(boolParameter("warn_on_reads", true, false, "Warn on reads")),
    setByParentEntry(boolParameter("warn_on_writes", true, false, "Warn on writes")),
    setByParentEntry(stringParameter("warning", "Invalid access", false, "Warning string")),
};

inline constexpr loom::ParameterRow kHlx200Entries[] = {
    forwardedToHlx200("AHBPPCEXP_DIS0"),
    forwardedToHlx200("AHBPPCEXP_DIS1"),
    forwardedToHlx200("AHBPPCEXP_DIS2"),
    forwardedToHlx200("AHBPPCEXP_DIS3"),
    forwardedToHlx200("APBPPCEXP_DIS0"),
    forwardedToHlx200("APBPPCEXP_DIS1"),
    forwardedToHlx200("APBPPCEXP_DIS2"),
    forwardedToHlx200("APBPPCEXP_DIS3"),
    forwardedToHlx200("DISABLE_GATING"),
    forwardedToHlx200("NSC_CFG_0"),
    forwardedToHlx200("NSC_CFG_1"),
    forwardedToHlx200("tarnss_systemcontrol.cpu0wait"),
    forwardedToHlx200("tarnss_systemcontrol.cpu1wait"),
    forwardedToHlx200("platform_type"),
};

inline constexpr loom::ParameterRow kSecureCtrlEntries[] = {
    hlx200::kDisableGatingEntry,
    forwardedToHlx200("NSC_CFG_0"),
    forwardedToHlx200("NSC_CFG_1"),
    forwardedEntry(intParameter("platform_type", 0, 4, 0, "0", false,
                                "0:TQB2 ; 1:Tarn Kit ; 2:HLX-200 ; 3:TAVI ; 4:Brimhold_HLX-300")),
};

// The controller of the board's own SSRAM1 gets a gating flag the board
// derives, so its entry is set by the parent.
inline constexpr loom::ParameterRow kDerivedGatingMemoryProtectionEntries[] = {
    kMemoryProtectionEntries[0],
    kMemoryProtectionEntries[1],
    setByParentEntry(boolParameter("DISABLE_GATING", false, false, "Disable Memory gating logic")),
    kMemoryProtectionEntries[3],
};
static_assert(std::string_view(kMemoryProtectionEntries[0].name) == "BLK_CFG");
static_assert(std::string_view(kMemoryProtectionEntries[1].name) == "BLK_MAX");
static_assert(std::string_view(kMemoryProtectionEntries[3].name) == "GATE_RESP");

inline constexpr loom::ParameterRow kPeripheralProtectionEntries[] = {
    hlx200::kDisableGatingEntry,
    setByParentEntry(intParameter("PORTx_ENABLE", 0, 0xFFFF, 0xFFFF, "0xFFFF", false,
                                  "Enable (1) or disable (0) port x (where x is between 0-15): enable = 1, "
                                  "disable = 0")),
};

inline constexpr loom::ParameterRow kSecurityModifierEntries[] = {
    overrideEntry(
        intParameter("behaviour_ns_to_s", kNoMinimum, kNoMaximum, 0, "0", false,
                     "Behaviour for NS transactions to S space : 0:block 1:transmit 2:convert to S")),
    setByParentEntry(
        intParameter("behaviour_s_to_ns", kNoMinimum, kNoMaximum, 1, "1", false,
                     "Behaviour for S transactions to NS space : 0:block 1:transmit 2:convert to NS")),
};

inline constexpr loom::ParameterRow kVioBridgeEntries[] = {
    forwardedEntry(stringParameter("vio_path", "", false, "")),
};

inline constexpr loom::ParameterRow kVsiBridgeEntries[] = {
    setByParentEntry(intParameter("vsi_idx", 0, 16, 0, "0", false, "")),
    forwardedEntry(stringParameter("vsi_path", "", false, "")),
};

inline constexpr loom::ParameterRow kSignalRouterEntries[] = {
    forwardedEntry(intParameter("platform_type", 0, 3, 0, "0", false,
                                "0:TQB2/TQB3 ; 1:Tarn Kit ; 2:HLX-200/HLX-300 ; 3:TAVI")),
};

}  // namespace board
}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
