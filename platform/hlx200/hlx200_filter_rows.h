// The records of the HLX-200's parameter filters: every key a filter holds,
// with the id's kind bit saying how the HLX-200 supplies the value
// (forwarded: one of its own parameters unchanged; set by parent: a constant
// or a value it derives). Each table lists the keys of one filter family.
#pragma once

#include "framework/generated/parameter_row.h"
#include "platform/hlx200/hlx200_parameters.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {
namespace hlx200 {

using loom::forwardedEntry;
using loom::kNoMaximum;
using loom::kNoMinimum;
using loom::setByParentEntry;
using loom::stringParameter;

// The platform type as each child's value list has it.
inline constexpr loom::ParameterRow kPlatformType1 = setByParentEntry(intParameter(
    "platform_type", 0, 4, 0, "0", false, "0:TQB2 ; 1:Tarn Kit ; 2:HLX-200 ; 3:TAVI ; 4:Brimhold_HLX-300"));
// The range ends at 3, so an own platform type of 4 would not fit. It never arrives here, since
// childPlatformType has already turned it into 2. The system control block uses this record.
inline constexpr loom::ParameterRow kPlatformType2 = setByParentEntry(
    intParameter("platform_type", 0, 3, 0, "0", false, "0:TQB2 ; 1:Tarn Kit ; 2:HLX-200 3:TAVI"));
// This list goes up to 5, but the child still receives the mapped value: with an own type of 4 the
// CPU identity block is given 2, although its list has an entry for 4.
inline constexpr loom::ParameterRow kPlatformType3 = setByParentEntry(
    intParameter("platform_type", 0, 5, 0, "0", false,
                 "0:TQB2 ; 1:Tarn Kit ; 2:HLX-200 ; 3:TAVI ; 4:Brimhold_HLX-300 ; 5:Brimhold_HLX-310"));
// Here 2 stands for the HLX-200 and the HLX-300 together, which agrees with the mapping of 4 to 2.
// The signal router uses this record.
inline constexpr loom::ParameterRow kPlatformType4 = setByParentEntry(intParameter(
    "platform_type", 0, 3, 0, "0", false, "0:TQB2/TQB3 ; 1:Tarn Kit ; 2:HLX-200/HLX-300 ; 3:TAVI"));

// One record serves the secure control, memory protection and peripheral protection tables, so the
// key reads the same in all three. The access control gates are not among them: they get the
// setting through their derived "enabled" value.
inline constexpr loom::ParameterRow kDisableGatingEntry =
    forwardedEntry(boolParameter("DISABLE_GATING", false, false, "Disable Memory gating logic"));

// Both message handling units have this single key, so nothing but the platform type is supplied
// to them from above.
inline constexpr loom::ParameterRow kMessageHandlingUnitEntries[] = {kPlatformType1};

// The default of 1 is what the divider has on its own; the HLX-200 replaces it with 25000000 or
// 32000, depending on the instance. With no minimum or maximum, no range guards against a mistyped
// constant.
inline constexpr loom::ParameterRow kClockDividerEntries[] = {
    setByParentEntry(
        intParameter("mul", kNoMinimum, kNoMaximum, 1, "1", false,
                     "Clock Rate Multiplier. This parameter is not exposed via QEDI and can only be "
                     "set in TALQ")),
};

// The expansion and NSC_CFG entries reuse the HLX-200's own parameter records, so a change to one
// of those reaches this table as well. Only platform_type is marked as set by the parent, because
// its value may be altered on the way down. The keys stand in alphabetical order, as in the other
// tables here.
inline constexpr loom::ParameterRow kSecureCtrlEntries[] = {
    forwardedEntry(kAhbPpcExpDis[0]), forwardedEntry(kAhbPpcExpDis[1]), forwardedEntry(kAhbPpcExpDis[2]),
    forwardedEntry(kAhbPpcExpDis[3]), forwardedEntry(kApbPpcExpDis[0]), forwardedEntry(kApbPpcExpDis[1]),
    forwardedEntry(kApbPpcExpDis[2]), forwardedEntry(kApbPpcExpDis[3]), kDisableGatingEntry,
    forwardedEntry(kNscCfg0),         forwardedEntry(kNscCfg1),         kPlatformType1,
};

// The default is not what the child gets: BLK_MAX defaults to 65535, but kMemoryProtection passes
// 3, which lies within 1 to 134217727. BLK_CFG is passed as 3 too, equal to its default. GATE_RESP
// 0 makes an access wait during a programming lock instead of ending in a bus error.
inline constexpr loom::ParameterRow kMemoryProtectionEntries[] = {
    setByParentEntry(intParameter("BLK_CFG", 0, 15, 3, "0x3", false, "Block size configuration")),
    setByParentEntry(
        intParameter("BLK_MAX", 1, 134217727, 65535, "0xFFFF", false, "Maximum block index configuration")),
    kDisableGatingEntry,
    setByParentEntry(
        intParameter("GATE_RESP", 0, 1, 0, "0x0", false,
                     "Response on data AHB when accessed during programming lock: 0 = wait, 1 = bus error")),
};

// Being forwarded, the value is the parent's own text, so these controllers and the memory
// protection controllers are always switched together.
inline constexpr loom::ParameterRow kPeripheralProtectionEntries[] = {kDisableGatingEntry};

// The HLX-200 passes 0, the same as the default, which fixes the choice so that it is not open to
// the user.
inline constexpr loom::ParameterRow kPowerDependencyEntries[] = {
    setByParentEntry(intParameter("ppu_version", 0, 1, 0, "0", false,
                                  "The target PPU version (0: v0.8 based PPU, 1: v1.1 based PPU)")),
};

// A gate enables itself by default, so the passed value matters most when it is "0": on a platform
// type other than 2 or 4, or with gating disabled, the gate lets everything through.
inline constexpr loom::ParameterRow kAccessControlGateEntries[] = {
    setByParentEntry(
        boolParameter("enabled", true, false,
                      "Enable the ACG. If disabled, will let all transactions through without side "
                      "effects.")),
};

// The ten records are a macro because two arrays need them and one array cannot be spliced into
// another's initializer. The text ends without a comma, so a table that adds records has to write
// the comma itself, as the processor 0 table does. The defaults describe a unit with every feature
// off; powerUnit supplies a value for each of the ten keys.
#define ZRK_HLX200_POWER_UNIT_ENTRIES                                                                     \
    setByParentEntry(boolParameter("default_power_state_on", false, false, "Default power state ON")),    \
        setByParentEntry(intParameter("device_channels", 0, 8, 0, "0", false,                             \
                                      "Number of device channels (0: P-Channel, 1-8: Q-Channels)")),      \
        setByParentEntry(boolParameter("dynamic_off", false, false, "Dynamic Off")),                      \
        setByParentEntry(boolParameter("dynamic_on", false, false, "Dynamic On")),                        \
        setByParentEntry(boolParameter("dynamic_warm_reset", false, false, "Dynamic Warm Reset")),        \
        setByParentEntry(intParameter("full_ret", 0, 2, 0, "0", false,                                    \
                                      "Full Retention (0: not supported, 1: static, 2: dynamic)")),       \
        setByParentEntry(intParameter("func_ret", 0, 2, 0, "0", false,                                    \
                                      "Functional Retention (0: not supported, 1: static, 2: dynamic)")), \
        setByParentEntry(intParameter("logic_ret", 0, 2, 0, "0", false,                                   \
                                      "Logic Retention (0: not supported, 1: static, 2: dynamic)")),      \
        setByParentEntry(intParameter("mem_off", 0, 2, 0, "0", false,                                     \
                                      "Memory Off (0: not supported, 1: static, 2: dynamic)")),           \
        setByParentEntry(intParameter("mem_ret", 0, 2, 0, "0", false,                                     \
                                      "Memory Retention (0: not supported, 1: static, 2: dynamic)"))

// Every power unit's keys; processor 0's units also hold use_active_signal.
inline constexpr loom::ParameterRow kPowerUnitEntries[] = {ZRK_HLX200_POWER_UNIT_ENTRIES};
// Only cpu0core_ppu and cpu0dbg_ppu use this table. The eleventh key pairs with the entry that
// usingActiveSignal appends, so the two have to be added or removed together.
inline constexpr loom::ParameterRow kProcessor0PowerUnitEntries[] = {
    ZRK_HLX200_POWER_UNIT_ENTRIES,
    setByParentEntry(boolParameter("use_active_signal", false, false, "Use device-active signal")),
};
#undef ZRK_HLX200_POWER_UNIT_ENTRIES

// The crypto flag is the parent's own, while the platform type is the mapped one, so the block
// reports 2 when the parent's type is 4.
inline constexpr loom::ParameterRow kSystemInfoEntries[] = {forwardedEntry(kHasCrypto), kPlatformType1};

// These keys lack the prefix that the parent's names have; kSystemControl joins the two. The
// records' defaults differ, false for cpu0 and true for cpu1, but the forwarded parent values take
// their place.
inline constexpr loom::ParameterRow kSystemControlEntries[] = {
    forwardedEntry(boolParameter("cpu0wait", false, false, "Whether to hold cpu0 in reset at boot")),
    forwardedEntry(boolParameter("cpu1wait", true, false, "Whether to hold cpu1 in reset at boot")),
    kPlatformType2,
};

// Kept apart from the message handling units' table only because its platform type record has a
// wider range.
inline constexpr loom::ParameterRow kCpuIdentityEntries[] = {kPlatformType3};

// By default this memory warns but does not abort, so reads give 0 and writes are ignored.
// kWarningMemory sets all four flags to 1 and replaces the message text.
inline constexpr loom::ParameterRow kWarningMemoryEntries[] = {
    setByParentEntry(boolParameter("abort_on_reads", false, false, "Abort on reads (read 0 if false)")),
    setByParentEntry(boolParameter("abort_on_writes", false, false, "Abort on writes (ignore if false)")),
    setByParentEntry(boolParameter("warn_on_reads", true, false, "Warn on reads")),
    setByParentEntry(boolParameter("warn_on_writes", true, false, "Warn on writes")),
    setByParentEntry(stringParameter("warning", "Invalid access", false, "Warning string")),
};

// Shared by the four SRAM monitors, which are all given "1" in place of the default false.
inline constexpr loom::ParameterRow kExclusiveMonitorEntries[] = {
    setByParentEntry(boolParameter("match_access_width", false, false,
                                   "Fail STREX if not the same access width as LDREX")),
};

// The router is the last filtered child, and the platform type is the only key supplied to it.
inline constexpr loom::ParameterRow kSignalRouterEntries[] = {kPlatformType4};

}  // namespace hlx200
}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
