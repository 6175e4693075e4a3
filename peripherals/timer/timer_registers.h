// The single timer's registers: four views of its counter module, and its
// identification. The timer and the component reference read these rows.
#pragma once

#include <cstdint>

#include "framework/composite/register_rows.h"
#include "peripherals/common/identification.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

// Byte offsets, one 32-bit word apart. The timer's read and write switches use them as case
// labels, so a changed offset moves the register there and in the table below together.
enum TimerRegister : uint32_t {
    TimerControl = 0x0,
    TimerValue = 0x4,
    TimerReload = 0x8,
    TimerStatusIntClr = 0xC,
};

// The rows run from bit 31 down to bit 0 without a gap, unnamed ones covering the bits that are
// not stored. INTEN and ENABLE must stay at the positions of kInterruptEnableBit and kEnableBit in
// the timer's code, which does not read them from here.
inline constexpr loom::RegisterField kTimerControlFields[] = {
    {31, 4, "", loom::FieldAccess::ReadsZero, ""},
    {3, 3, "INTEN", loom::FieldAccess::ReadWrite,
     "1: reaching zero raises irq_out; 0: it only sets INT. Setting it later does not raise the line for a "
     "zero already passed"},
    {2, 1, "", loom::FieldAccess::ReadsZero, "not stored: writing 0x7 acts as 0x1"},
    {0, 0, "ENABLE", loom::FieldAccess::ReadWrite,
     "1: the count falls from TimerReload at the timer's clock and starts again from it at each zero; 0: "
     "stopped, TimerValue reads TimerReload"},
};

// Reading and writing reach different values: after a write of 100 the count starts from 100, and
// a later read gives whatever it has fallen to.
inline constexpr loom::RegisterField kTimerValueFields[] = {
    {31, 0, "VALUE", loom::FieldAccess::ReadWrite,
     "read: the current count; write: the reload value, exactly as a write of TimerReload"},
};

inline constexpr loom::RegisterField kTimerReloadFields[] = {
    {31, 0, "RELOAD", loom::FieldAccess::ReadWrite,
     "the count, in cycles of the timer's clock, from which the count starts at each zero; 0 raises one "
     "interrupt and stops the count. That interrupt comes at the same simulated time but only once the "
     "simulation runs on: read straight after the write, with time stopped, INT still reads 0"},
};

// Writing 0 to INT changes nothing, so a write of 0x0 is harmless to a pending interrupt.
inline constexpr loom::RegisterField kTimerStatusIntClrFields[] = {
    {31, 1, "", loom::FieldAccess::ReadsZero, ""},
    {0, 0, "INT", loom::FieldAccess::WriteOneToClear,
     "1 once the count has reached zero, whether or not INTEN is set; writing 1 clears it and lowers "
     "irq_out"},
};

// One row for each offset of the enum, in ascending order. TimerValue is marked Live because its
// read follows the running count. The timer derives its debug view from this table, so the texts
// and fields here are also what that view is built from.
inline constexpr loom::RegisterRow kTimerRegisterRows[] = {
    {TimerControl, "TimerControl", "", loom::fieldsOf(kTimerControlFields), 0, 0, loom::ResetNote::Plain,
     "ENABLE is applied first, then INTEN; every write restarts the count from TimerReload"},
    {TimerValue, "TimerValue", "", loom::fieldsOf(kTimerValueFields), 0, 0, loom::ResetNote::Live,
     "a write restarts the count from the value written"},
    {TimerReload, "TimerReload", "", loom::fieldsOf(kTimerReloadFields), 0, 0, loom::ResetNote::Plain,
     "a write restarts the count from the value written"},
    {TimerStatusIntClr, "TimerStatusIntClr", "", loom::fieldsOf(kTimerStatusIntClrFields), 0, 0,
     loom::ResetNote::Plain, "a write leaves the count running"},
};

inline constexpr loom::RegisterTable kTimerRegisterTable = loom::tableOf(kTimerRegisterRows);

// The part number and revision come first; the timer passes this record on for reads in the
// identification range.
inline constexpr loom::periph::IdentificationValues kTimerIdentity{0x822, 1, 0x00, 0,
                                                                   loom::periph::DesignerLayout::Jep106};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
