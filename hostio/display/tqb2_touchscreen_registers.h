// The touch-screen interface's two bus words, declared once for the device
// (its offsets and its debug view) and for the component reference: the
// clock (bit 0) and data (bit 1) lines of the two-wire serial bus to the
// controller, raised through one word and lowered through the other. Other
// offsets read 0 and ignore writes.
#pragma once

#include <cstdint>

#include "framework/composite/register_rows.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

enum TouchOffset : uint64_t { TOUCH_SET = 0x0, TOUCH_CLEAR = 0x4 };

inline constexpr loom::RegisterField kTouchSetFields[] = {
    {0, 0, "SCL", loom::FieldAccess::WriteOnly,
     "write 1 to raise the clock line (a rising clock shifts in the data line; the ninth ends a byte); 0 "
     "leaves it; reads 0"},
    {1, 1, "SDA", loom::FieldAccess::ReadWrite,
     "write 1 to raise the data line (while the clock is high: a stop), 0 leaves it; a read gives the data "
     "line as the controller drives it, not the value written: 1 once after a byte it acknowledged (the data "
     "line was left high for the ninth clock), then the bits of the byte being read out, most significant "
     "first, one per read"},
    {31, 2, "reserved", loom::FieldAccess::ReadsZero, "reads 0, writes ignored"},
};

inline constexpr loom::RegisterField kTouchClearFields[] = {
    {0, 0, "SCL_CLEAR", loom::FieldAccess::ReadWrite,
     "write 1 to lower the clock line; reads back the value last written"},
    {1, 1, "SDA_CLEAR", loom::FieldAccess::ReadWrite,
     "write 1 to lower the data line (never a line event); reads back the value last written"},
    {31, 2, "KEPT", loom::FieldAccess::ReadWrite, "kept, no effect"},
};

inline constexpr loom::RegisterRow kTouchScreenRegisterRows[] = {
    {TOUCH_SET, "CTRL_STATUS", "Control status", loom::fieldsOf(kTouchSetFields), 0, 0,
     loom::ResetNote::ReadEffect,
     "the controller answers at device address 0x82 (write) / 0x83 (read): 0x82, a register number, one "
     "data byte writes a register; 0x82, the number, a stop, 0x83 and the register's bytes (most "
     "significant first, each read out as eight reads of SDA, with nine clocks between bytes) reads it. "
     "A byte takes nine clocks, the ninth not shifted in; a stop (SDA raised while SCL is high) ends a "
     "transfer. The touch-screen controller's section gives its registers"},
    {TOUCH_CLEAR, "CTRL_CLEAR", "Control clear", loom::fieldsOf(kTouchClearFields)},
};

inline constexpr loom::RegisterTable kTouchScreenRegisterTable = loom::tableOf(kTouchScreenRegisterRows);

// The two lines themselves, which no register shows (CTRL_STATUS and
// CTRL_CLEAR read what was last written, or the controller's data line):
// each with its field of the set word (whose bit it is in both words) and
// its level after reset.
struct TouchLine {
    const loom::RegisterField* field;
    const char* meaning;
    uint8_t afterReset;
};

inline constexpr TouchLine kTouchClock{&kTouchSetFields[0], "clock", 1};
inline constexpr TouchLine kTouchData{&kTouchSetFields[1], "data", 1};
inline constexpr TouchLine kTouchLines[] = {kTouchClock, kTouchData};

// How a transfer opens, given the levels after reset: the clock is high,
// so a first raise of it would be no rising edge and the transfer's first
// bit would be lost.
inline constexpr const char* kTouchOpening =
    "Both lines are high after reset, so a driver's first raise of SCL would be no rising edge and its "
    "first transfer would lose a bit (a register read then reads 0). Open every transfer, the first "
    "included, with a stop that leaves the clock low: write CTRL_CLEAR 0x2 (SDA low), CTRL_STATUS 0x1 "
    "(SCL high), CTRL_STATUS 0x2 (SDA high while SCL is high: the stop, which restarts the bit count) "
    "and CTRL_CLEAR 0x1 (SCL low). Then send each bit, most significant first, as its level on SDA "
    "(CTRL_STATUS 0x2 for 1, CTRL_CLEAR 0x2 for 0), CTRL_STATUS 0x1 (SCL rises: the bit is taken) and "
    "CTRL_CLEAR 0x1; a byte is eight such bits and a ninth clock, sent with SDA low. A start (SDA "
    "falling while SCL is high) is not detected and does no harm.";

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
