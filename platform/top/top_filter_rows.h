// The records of the top's six parameter filters: every key a filter holds,
// with the id's kind bit saying how the top supplies the value (override:
// published with the top's default; forwarded: one of the top's own
// parameters unchanged; set by parent: a constant).
#pragma once

#include <cstddef>

#include "framework/generated/parameter_row.h"
#include "platform/hlx200/hlx200_parameters.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {
namespace top {

using loom::boolParameter;
using loom::forwardedEntry;
using loom::intParameter;
using loom::kNoMaximum;
using loom::kNoMinimum;
using loom::overrideEntry;
using loom::setByParentEntry;
using loom::stringParameter;

// cpu0 and cpu1 share these records, so what differs between them comes from kCpu0Values and
// kCpu1Values: NUMIRQ 232 and 64, master_id 0 and 1. The default of 32 for NUMIRQ reaches neither.
inline constexpr loom::ParameterRow kProcessorEntries[] = {
    overrideEntry(intParameter("INITNSVTOR", 0, 0xFFFFFF80, 0, "0x00000000", false,
                               "Non-Secure vector-table offset at reset")),
    overrideEntry(intParameter("INITSVTOR", 0, 0xFFFFFF80, 0x10000000, "0x10000000", false,
                               "Secure vector-table offset at reset")),
    setByParentEntry(intParameter("NUMIRQ", 1, 480, 32, "32", false, "Number of user interrupts")),
    overrideEntry(intParameter("SAU", 0, 8, 8, "0x8", false, "Number of SAU regions (0 => no SAU)")),
    setByParentEntry(
        intParameter("master_id", 0, 0xFFFFFFFF, 0, "0x0", false, "Master ID presented in bus transactions")),
};

// The two forwarded records are the ones the top itself publishes, which keeps name and default
// alike on both levels. SCC_ID.AN takes 12 bits, up to 0xFFF; the top passes 0x1EE, written as
// "494".
inline constexpr loom::ParameterRow kBoardEntries[] = {
    overrideEntry(boolParameter("DISABLE_GATING", false, false, "Disable Memory gating logic")),
    forwardedEntry(hlx200::kNscCfg0),
    forwardedEntry(hlx200::kNscCfg1),
    setByParentEntry(intParameter("SCC_ID.AN", 0, 0xFFF, 0, "0x0", false,
                                  "SCC_ID[15:4], Primary part number i.e. Application Note number")),
    setByParentEntry(
        stringParameter("cpu_name", "", false, "CPU name to be displayed in the ZADO window title")),
};

// `NUM_IDAU_REGION` and the keys of the 18 regions of top_idau_regions.def.
// clang-format off
#define ZRK_REGION_KEY(n, key) "IDAU_REGION" #n "." #key
// top_children.cpp defines a matching pair that chooses by the same SET or FORWARD word, so a
// region's NSC record and its value agree in kind.
#define ZRK_IDAU_NSC_ENTRY_SET(entry) setByParentEntry(entry)
#define ZRK_IDAU_NSC_ENTRY_FORWARD(entry) forwardedEntry(entry)
// Only `n` and `nscKind` are used here; the addresses and flags travel as passed values, and the
// records hold neutral defaults. Each region yields four records, in the order BADDR, ENABLE,
// LADDR, NSC that kIdauValues follows too.
#define ZRK_IDAU_REGION(n, baddr, laddr, enable, nscKind, nsc)                                             \
    setByParentEntry(intParameter(ZRK_REGION_KEY(n, BADDR), kNoMinimum, kNoMaximum, 0, "0", false,         \
                                  "Base address of IDAU region")),                                         \
    setByParentEntry(boolParameter(ZRK_REGION_KEY(n, ENABLE), false, false,                                \
                                   "Controls if region is S or NS, only valid when NSC=0. If NSC=1 this "  \
                                   "parameter is ignored. 1 = region is NS, 0 = region is S (absent if "   \
                                   "LADDR=0)")),                                                           \
    setByParentEntry(intParameter(ZRK_REGION_KEY(n, LADDR), kNoMinimum, kNoMaximum, 0, "0", false,         \
                                  "Limit address of IDAU region")),                                        \
    ZRK_IDAU_NSC_ENTRY_##nscKind(boolParameter(ZRK_REGION_KEY(n, NSC), false, false,                       \
                                 "Controls if region is NSC. 1 = IDAU region is NSC, 0 = ENABLE "          \
                                 "parameter determines if S or NS.")),
// Adds one record to the four of a region; `exempt` itself is used only where the values are
// built.
#define ZRK_IDAU_EXEMPT(n, exempt) \
    setByParentEntry(boolParameter(ZRK_REGION_KEY(n, EXEMPT), false, false, "Mark IDAU region as exempt")),
// NUM_IDAU_REGION is the one override here and has no passed value, which is why it stands outside
// the region list.
inline constexpr loom::ParameterRow kIdauEntries[] = {
    overrideEntry(intParameter("NUM_IDAU_REGION", kNoMinimum, kNoMaximum, 18, "18", false, "")),
#include "platform/top/top_idau_regions.def"
};
#undef ZRK_IDAU_EXEMPT
#undef ZRK_IDAU_REGION
#undef ZRK_IDAU_NSC_ENTRY_FORWARD
#undef ZRK_IDAU_NSC_ENTRY_SET
#undef ZRK_REGION_KEY
// clang-format on

inline constexpr size_t kIdauRegionEntryCount = 75;
// 18 regions with four keys make 72, and three EXEMPT keys bring that to 75; the leading 1 is
// NUM_IDAU_REGION. kIdauValues is checked against the same 75, so adding a region means raising
// the count.
static_assert(std::size(kIdauEntries) == 1 + kIdauRegionEntryCount);

// Serves both dividers. The neutral 1 and 1 are replaced by the top: 25000000 and 1 for clk25Mhz,
// 25000 and 1 for clk25khz.
inline constexpr loom::ParameterRow kClockDividerEntries[] = {
    setByParentEntry(
        intParameter("div", kNoMinimum, kNoMaximum, 1, "1", false,
                     "Clock Rate Divider. This parameter is not exposed via QEDI and can only be "
                     "set in TALQ")),
    setByParentEntry(
        intParameter("mul", kNoMinimum, kNoMaximum, 1, "1", false,
                     "Clock Rate Multiplier. This parameter is not exposed via QEDI and can only be "
                     "set in TALQ")),
};

}  // namespace top
}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
