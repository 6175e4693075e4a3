// The watchdog's registers and its identification. The watchdog and the
// component reference read these rows.
#pragma once

#include <cstdint>

#include "framework/composite/register_rows.h"
#include "peripherals/common/identification.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

// Byte offsets of whole words. Reads are rounded down to these values, while writes must match one
// exactly. The identification words have no entry, as `readRegister` recognises them by a range
// check.
enum WatchdogRegister : uint32_t {
    WDOG_LOAD = 0x000,
    WDOG_VALUE = 0x004,
    WDOG_CONTROL = 0x008,
    WDOG_INT_CLR = 0x00C,
    WDOG_RAW_INT_STATUS = 0x010,
    WDOG_MASKED_INT_STATUS = 0x014,
    // The only offset whose writes are still taken while the watchdog is locked.
    WDOG_LOCK = 0xC00,
    WDOG_TEST_CONTROL = 0xF00,
    WDOG_TEST_OUTPUT = 0xF04,
};

// Reading gives the last value written, not the running count, which is in VALUE.
inline constexpr loom::RegisterField kWatchdogLoadFields[] = {
    {31, 0, "LOAD", loom::FieldAccess::ReadWrite,
     "the count, in cycles of clk_in, from which the count starts again at each time-out; a write restarts "
     "the count from it, and 0 stops the count and sets RIS at once"},
};

// A write here matches no case in `writeRegister` and is dropped.
inline constexpr loom::RegisterField kWatchdogValueFields[] = {
    {31, 0, "VALUE", loom::FieldAccess::ReadOnly,
     "the cycles of clk_in left before the next time-out; 0 stopped"},
};

// Starting from 0, writing 0x3 sets both enables and restarts the count; writing 0x3 again leaves
// the count running. Writing 0x2 then stops it, although RESEN stays set.
inline constexpr loom::RegisterField kWatchdogControlFields[] = {
    {31, 2, "", loom::FieldAccess::ReadsZero, ""},
    {1, 1, "RESEN", loom::FieldAccess::ReadWrite,
     "1: a time-out that finds RIS still set requests a reset (reset_out; with the parameter simhalt, a stop "
     "of the simulation instead)"},
    {0, 0, "INTEN", loom::FieldAccess::ReadWrite,
     "1: RIS raises irq_out; writing 1 while it is 0 restarts the count from LOAD. Writing 0 stops the count "
     "until LOAD is written or INTEN set again. It does not start the count: after reset the count runs with "
     "CONTROL 0, and a time-out sets RIS whether or not INTEN is set"},
};

// Reads give 0. The value written is never looked at, so writing 0 clears just as well.
inline constexpr loom::RegisterField kWatchdogIntClrFields[] = {
    {31, 0, "INTCLR", loom::FieldAccess::WriteOnly,
     "any write, whatever its value, clears RIS and the reset request and lowers irq_out and reset_out; only "
     "while INTEN is 1 does it also restart the count from LOAD"},
};

// Test mode is a further source of this flag, besides a time-out and a load of 0.
inline constexpr loom::RegisterField kWatchdogRisFields[] = {
    {31, 1, "", loom::FieldAccess::ReadsZero, ""},
    {0, 0, "RIS", loom::FieldAccess::ReadOnly,
     "1 after a time-out (or a LOAD of 0), whether or not INTEN is set; cleared by a write of INT_CLR"},
};

// Not stored but worked out at each read, so it follows a change of either input at once, even
// when test mode has set RIS and the line has not been driven yet.
inline constexpr loom::RegisterField kWatchdogMisFields[] = {
    {31, 1, "", loom::FieldAccess::ReadsZero, ""},
    {0, 0, "MIS", loom::FieldAccess::ReadOnly, "RIS and INTEN: the level of irq_out"},
};

// Writing and reading mean different things here: a write compares all 32 bits with the key, while
// a read returns just the lock state in bit 0. A read therefore never gives back what was written.
inline constexpr loom::RegisterField kWatchdogLockFields[] = {
    {31, 1, "KEY", loom::FieldAccess::WriteOnly,
     "bits 31:1 of the word written: the unlock key as a whole word opens every register to writes, any "
     "other word closes them"},
    {0, 0, "LOCKED", loom::FieldAccess::ReadOnly,
     "1 while the other registers ignore writes, 0 while they take them; written, bit 0 of the key"},
};

// Writing 0 ends test mode but leaves RIS and the reset request set; INT_CLR clears them.
inline constexpr loom::RegisterField kWatchdogTestControlFields[] = {
    {31, 1, "", loom::FieldAccess::ReadsZero, ""},
    {0, 0, "ITEN", loom::FieldAccess::ReadWrite,
     "integration test mode: writing 1 sets RIS and the reset request without driving the lines (they "
     "follow at the next write of TEST_OUTPUT or CONTROL, or a time-out); TEST_OUTPUT sets enables"},
};

// Bits add to CONTROL and never clear it: in test mode, with CONTROL at 0x1, writing 0x2 gives
// 0x3. Enables are cleared through CONTROL or by a reset.
inline constexpr loom::RegisterField kWatchdogTestOutputFields[] = {
    {31, 2, "", loom::FieldAccess::ReadsZero, ""},
    {1, 1, "ITOP_RESEN", loom::FieldAccess::WriteOnly, "in integration test mode, 1 sets CONTROL RESEN"},
    {0, 0, "ITOP_INTEN", loom::FieldAccess::WriteOnly, "in integration test mode, 1 sets CONTROL INTEN"},
};

// The watchdog builds its debug view from these rows. The reset values repeat the defaults of the
// component's `State` by hand, so a change to one needs the same change in the other: 0xFFFFFFFF
// for the load and, as the count starts from it, for VALUE as well.
inline constexpr loom::RegisterRow kWatchdogRegisterRows[] = {
    {WDOG_LOAD, "QWELL_WDOG_Load", "", loom::fieldsOf(kWatchdogLoadFields), 0xFFFFFFFF, 0xFFFFFFFF},
    {WDOG_VALUE, "QWELL_WDOG_VALUE", "", loom::fieldsOf(kWatchdogValueFields), 0xFFFFFFFF, 0xFFFFFFFF,
     loom::ResetNote::Live},
    {WDOG_CONTROL, "QWELL_WDOG_CONTROL", "", loom::fieldsOf(kWatchdogControlFields)},
    {WDOG_INT_CLR, "QWELL_WDOG_INT_CLR", "", loom::fieldsOf(kWatchdogIntClrFields)},
    {WDOG_RAW_INT_STATUS, "QWELL_WDOG_RAW_INT_STATUS", "", loom::fieldsOf(kWatchdogRisFields)},
    {WDOG_MASKED_INT_STATUS, "QWELL_WDOG_MASKED_INT_STATUS", "", loom::fieldsOf(kWatchdogMisFields)},
    {WDOG_LOCK, "QWELL_WDOG_LOCK", "", loom::fieldsOf(kWatchdogLockFields), 0, 0, loom::ResetNote::Plain,
     "to unlock, write 0x5A7C0DE5 (the instance's parameter unlock_key); unlocked after reset. While locked, "
     "writes of every other register are ignored; reads work"},
    {WDOG_TEST_CONTROL, "QWELL_WDOG_TEST_CONTROL", "", loom::fieldsOf(kWatchdogTestControlFields)},
    {WDOG_TEST_OUTPUT, "QWELL_WDOG_TEST_OUTPUT", "", loom::fieldsOf(kWatchdogTestOutputFields), 0, 0,
     loom::ResetNote::Plain,
     "any write, in test mode or not, drives irq_out and reset_out from RIS, the reset request and "
     "the enables"},
};

inline constexpr loom::RegisterTable kWatchdogRegisterTable = loom::tableOf(kWatchdogRegisterRows);

// Passed to `identificationRegister` for reads in the identification range. Writes to that range
// match no case and have no effect.
inline constexpr loom::periph::IdentificationValues kWatchdogIdentity{0x824, 1, 0x00, 0,
                                                                      loom::periph::DesignerLayout::Jep106};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
