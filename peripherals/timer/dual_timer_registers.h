// The dual timer's registers: timer 1's seven at 0x00 (counter0, line
// irq_out0), timer 2's the same at 0x20 (counter1, irq_out1), and its
// identification. The dual timer, the four-timer block's rows and the
// component reference read these rows.
#pragma once

#include <cstdint>

#include "framework/composite/register_rows.h"
#include "peripherals/common/identification.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

// Timer 1's offsets; timer 2's lie kDualTimerStride above them.
enum DualTimerRegister : uint32_t {
    // Offsets are in bytes, with one 32-bit register every 4. The seven registers end at 0x18,
    // which leaves 0x1C unassigned before timer 2 begins.
    Timer1Load = 0x00,
    Timer1Value = 0x04,
    Timer1Control = 0x08,
    Timer1IntClr = 0x0C,
    Timer1RIS = 0x10,
    Timer1MIS = 0x14,
    Timer1BGLoad = 0x18,
};

// The four-timer rows also divide by this to tell the two timers apart: Timer2MIS at 0x34 gives
// 0x34 / 0x20 = 1, the second timer's line.
inline constexpr uint32_t kDualTimerStride = 0x20;

// The value is in counts, not cycles: 100 with PRESCALE 1 takes 1600 clock cycles to reach zero.
inline constexpr loom::RegisterField kDualTimerLoadFields[] = {
    {31, 0, "LOAD", loom::FieldAccess::ReadWrite,
     "the count to start from; a write restarts the count from it at once (the same value as BGLoad)"},
};

// The counter rounds down to whole counts, so with PRESCALE 1 and a load of 3, one clock cycle
// after a restart it already reads 2.
inline constexpr loom::RegisterField kDualTimerValueFields[] = {
    {31, 0, "VALUE", loom::FieldAccess::ReadOnly,
     "the current count, falling at the timer's clock divided by PRESCALE; 0xFFFFFFFF until the first "
     "restart, the load value while disabled, 0 once a one-shot count has ended"},
};

// The bit positions must agree with CounterControlWord, which packs and unpacks the same word in
// the counter. For example, 0xE2 sets ENABLE, PERIODIC, INTEN and SIZE with an undivided clock.
inline constexpr loom::RegisterField kDualTimerControlFields[] = {
    {31, 8, "", loom::FieldAccess::ReadsZero, ""},
    {7, 7, "ENABLE", loom::FieldAccess::ReadWrite, "1: the counter counts; 0: stopped"},
    {6, 6, "PERIODIC", loom::FieldAccess::ReadWrite,
     "1: at zero the count starts again from the load value; 0: free-running, it wraps to the SIZE value"},
    {5, 5, "INTEN", loom::FieldAccess::ReadWrite,
     "1: reaching zero raises the timer's interrupt output (timer 1 irq_out0, timer 2 irq_out1 of its dual "
     "timer); 0: it only sets RIS"},
    {4, 4, "", loom::FieldAccess::ReadsZero, ""},
    {3, 2, "PRESCALE", loom::FieldAccess::ReadWrite,
     "one count per 1 (0), 16 (1) or 256 (2 and 3) cycles of the timer's clock; reads back as written"},
    {1, 1, "SIZE", loom::FieldAccess::ReadWrite,
     "the wrap value of a free-running count: 1 0xFFFFFFFF, 0 0xFFFF; the load value is not cut to 16 bits"},
    {0, 0, "ONESHOT", loom::FieldAccess::ReadWrite, "1: the count stops at zero after one interrupt"},
};

inline constexpr loom::RegisterField kDualTimerIntClrFields[] = {
    {31, 8, "", loom::FieldAccess::ReadsZero, ""},
    {7, 0, "INTCLR", loom::FieldAccess::ReadWrite,
     "any write, whatever its value, clears RIS and lowers the timer's line; a read gives 0xFF, not the "
     "value "
     "written, without effect"},
};

// The status outlasts a reload or restart of the count; in the counter only clearInterrupt and a
// reset take it back to 0.
inline constexpr loom::RegisterField kDualTimerRisFields[] = {
    {31, 1, "", loom::FieldAccess::ReadsZero, ""},
    {0, 0, "RIS", loom::FieldAccess::ReadOnly,
     "1 once the count has reached zero, whether or not INTEN is set; cleared by a write of IntClr"},
};

inline constexpr loom::RegisterField kDualTimerMisFields[] = {
    {31, 1, "", loom::FieldAccess::ReadsZero, ""},
    {0, 0, "MIS", loom::FieldAccess::ReadOnly, "RIS and INTEN: the level of the timer's line"},
};

// Taking the value at zero needs PERIODIC 1. A free-running count wraps to its SIZE value instead
// and meets the new load only at a restart.
inline constexpr loom::RegisterField kDualTimerBgLoadFields[] = {
    {31, 0, "BGLOAD", loom::FieldAccess::ReadWrite,
     "the load value, set without restarting: the count takes it at its next zero or restart (the same value "
     "as Load)"},
};

// This holds even if the word written is the one already there, because the counter's setControl
// ends in a restart without comparing. Rewriting Control in the middle of a count therefore starts
// it over.
inline constexpr const char* kDualTimerControlRemark = "every write restarts the count from the load value";

// The 0x20 of the Control rows is INTEN alone, as the counter's reset leaves interrupts enabled
// and the other fields 0. The four-timer block copies these rows for each dual timer as far as its
// window reaches, so a row added here appears there too. Names should stay within 19 characters,
// because that copy has 24 bytes including its four-character "DT0 " prefix and the terminator,
// and cuts off the rest.
inline constexpr loom::RegisterRow kDualTimerRegisterRows[] = {
    {Timer1Load, "Timer1Load", "", loom::fieldsOf(kDualTimerLoadFields)},
    {Timer1Value, "Timer1Value", "", loom::fieldsOf(kDualTimerValueFields), 0xFFFFFFFF, 0xFFFFFFFF,
     loom::ResetNote::Live},
    {Timer1Control, "Timer1Control", "", loom::fieldsOf(kDualTimerControlFields), 0x20, 0x20,
     loom::ResetNote::Plain, kDualTimerControlRemark},
    {Timer1IntClr, "Timer1IntClr", "", loom::fieldsOf(kDualTimerIntClrFields), 0xFF, 0xFF},
    {Timer1RIS, "Timer1RIS", "", loom::fieldsOf(kDualTimerRisFields)},
    {Timer1MIS, "Timer1MIS", "", loom::fieldsOf(kDualTimerMisFields)},
    {Timer1BGLoad, "Timer1BGLoad", "", loom::fieldsOf(kDualTimerBgLoadFields)},
    {kDualTimerStride + Timer1Load, "Timer2Load", "", loom::fieldsOf(kDualTimerLoadFields)},
    {kDualTimerStride + Timer1Value, "Timer2Value", "", loom::fieldsOf(kDualTimerValueFields), 0xFFFFFFFF,
     0xFFFFFFFF, loom::ResetNote::Live},
    {kDualTimerStride + Timer1Control, "Timer2Control", "", loom::fieldsOf(kDualTimerControlFields), 0x20,
     0x20, loom::ResetNote::Plain, kDualTimerControlRemark},
    {kDualTimerStride + Timer1IntClr, "Timer2IntClr", "", loom::fieldsOf(kDualTimerIntClrFields), 0xFF, 0xFF},
    {kDualTimerStride + Timer1RIS, "Timer2RIS", "", loom::fieldsOf(kDualTimerRisFields)},
    {kDualTimerStride + Timer1MIS, "Timer2MIS", "", loom::fieldsOf(kDualTimerMisFields)},
    {kDualTimerStride + Timer1BGLoad, "Timer2BGLoad", "", loom::fieldsOf(kDualTimerBgLoadFields)},
};

// The four-timer rows search this table at compile time, so it must stay constexpr. They skip an
// offset for which find returns null, such as 0x1C.
inline constexpr loom::RegisterTable kDualTimerRegisterTable = loom::tableOf(kDualTimerRegisterRows);

// Kept apart from the rows above, which cover the two timers' registers and have no entries for
// the identification offsets.
inline constexpr loom::periph::IdentificationValues kDualTimerIdentity{0x823, 1, 0x00, 0,
                                                                       loom::periph::DesignerLayout::Jep106};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
