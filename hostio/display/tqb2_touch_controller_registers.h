// The touch-screen controller's byte registers, declared once for the
// controller (what it answers and its values after reset) and for the
// component reference. They are not on the bus: the guest reads and writes
// them through the two-wire serial bus of the touch-screen interface (its
// CTRL_STATUS row says how), by register number, which the offset column
// gives; a register's bytes leave most significant first. Numbers no row
// lists read one byte 0 and ignore writes.
#pragma once

#include <cstdint>

#include "framework/composite/register_rows.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {
namespace touch_controller {

using loom::FieldAccess;

enum Register : uint8_t {
    ID = 0x00,
    REVISION = 0x02,
    R09 = 0x09,
    R0A = 0x0A,
    STATUS = 0x0B,
    CONTROL = 0x40,
    R41 = 0x41,
    X = 0x4C,
    X_ALSO = 0x4D,
    Y = 0x4F,
    PRESSURE = 0x51,
    SAMPLE = 0x52,
    SAMPLE_ALSO = 0x57,
    SAMPLE_TOO = 0xD7,
};

// The pressure while the pen is down (0 while it is up).
inline constexpr uint32_t kPressure = 100;
// CONTROL bit 7, which reads 1 while the pen is down.
inline constexpr uint8_t kPenDown = 0x80;
// What a read of STATUS while the pen is down sets and clears, for good.
inline constexpr uint8_t kTouchedBits = 0x03;
inline constexpr uint8_t kUntouchedBit = 0x10;

inline constexpr loom::RegisterField kConstantByte[] = {{7, 0, "", FieldAccess::ReadOnly, "constant"}};
inline constexpr loom::RegisterField kConstantWord[] = {{15, 0, "", FieldAccess::ReadOnly, "constant"}};
inline constexpr loom::RegisterField kKeptByte[] = {{7, 0, "", FieldAccess::ReadWrite, "kept, no effect"}};
inline constexpr loom::RegisterField kStatusFields[] = {
    {1, 0, "TOUCHED", FieldAccess::WriteOneToClear,
     "set by a read of STATUS while the pen is down (which also clears UNTOUCHED, for good); a 1 written "
     "clears the bit"},
    {3, 2, "", FieldAccess::WriteOneToClear, "a 1 written clears the bit"},
    {4, 4, "UNTOUCHED", FieldAccess::WriteOneToClear,
     "cleared by a read of STATUS while the pen is down; a 1 written clears it"},
    {7, 5, "", FieldAccess::WriteOneToClear, "a 1 written clears the bit"},
};
inline constexpr loom::RegisterField kControlFields[] = {
    {0, 0, "", FieldAccess::ReadWrite, "kept, no effect"},
    {3, 1, "FORMAT", FieldAccess::ReadWrite,
     "the sample that SAMPLE gives: 0 X x 2^20 + Y x 2^8 + the pressure (4 bytes), 1 X x 2^16 + Y (4 "
     "bytes), 2 X (2 bytes), 3 Y (2 bytes), 4 the pressure (1 byte), 5 to 7 one byte 0"},
    {6, 4, "", FieldAccess::ReadWrite, "kept, no effect"},
    {7, 7, "PEN", FieldAccess::ReadWrite,
     "reads 1 while the pen is down, else what was written (1 after reset): it shows the pen only once "
     "the guest has written it 0"},
};
inline constexpr loom::RegisterField kPosition[] = {
    {15, 0, "", FieldAccess::ReadOnly, "the position of this moment, as the front panel's touch gives it"}};
inline constexpr loom::RegisterField kPressureFields[] = {
    {7, 0, "", FieldAccess::ReadOnly, "100 while the pen is down, else 0"}};
inline constexpr loom::RegisterField kSampleFields[] = {
    {31, 0, "", FieldAccess::ReadOnly,
     "the sample of this moment in the format CONTROL FORMAT gives, as many "
     "bytes as the format has"}};

constexpr loom::RegisterRow row(uint32_t number, const char* name, loom::RegisterFieldList fields,
                                uint32_t reset, uint8_t bytes = 1,
                                loom::ResetNote note = loom::ResetNote::Plain, const char* remark = nullptr) {
    return {number, name, "", fields, reset, reset, note, remark, bytes};
}
constexpr loom::RegisterRow constantOne(uint32_t number) {
    return row(number, "ONE", loom::fieldsOf(kConstantByte), 1);
}
constexpr loom::RegisterRow position(uint32_t number, const char* name) {
    return row(number, name, loom::fieldsOf(kPosition), 0, 2, loom::ResetNote::Live);
}
constexpr loom::RegisterRow sample(uint32_t number) {
    return row(number, "SAMPLE", loom::fieldsOf(kSampleFields), 0, 4, loom::ResetNote::Live);
}

inline constexpr loom::RegisterRow kRows[] = {
    row(ID, "ID", loom::fieldsOf(kConstantWord), 0x0811, 2),
    row(REVISION, "REVISION", loom::fieldsOf(kConstantByte), 0x03),
    row(R09, "R09", loom::fieldsOf(kKeptByte), 0),
    row(R0A, "R0A", loom::fieldsOf(kKeptByte), 0),
    row(STATUS, "STATUS", loom::fieldsOf(kStatusFields), kUntouchedBit),
    row(CONTROL, "CONTROL", loom::fieldsOf(kControlFields), 0x90),
    row(R41, "R41", loom::fieldsOf(kKeptByte), 0),
    constantOne(0x42),
    constantOne(0x44),
    constantOne(0x46),
    constantOne(0x48),
    constantOne(0x4A),
    constantOne(0x4B),
    position(X, "X"),
    position(X_ALSO, "X"),
    position(Y, "Y"),
    row(PRESSURE, "PRESSURE", loom::fieldsOf(kPressureFields), 0, 1, loom::ResetNote::Live),
    sample(SAMPLE),
    sample(SAMPLE_ALSO),
    sample(SAMPLE_TOO),
};
inline constexpr loom::RegisterTable kTable = loom::tableOf(kRows);

// The value after reset of the register `number` (0 where no row lists it).
constexpr uint32_t resetOf(uint8_t number) {
    const loom::RegisterRow* found = kTable.find(number);
    return found ? found->reset : 0;
}

}  // namespace touch_controller
}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
