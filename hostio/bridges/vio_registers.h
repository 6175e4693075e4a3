// The I/O bridge's registers, declared once for the bridge (its offsets)
// and for the component reference. Only 4-byte accesses act; the script's
// functions named below are called as the registers are used.
#pragma once

#include <cstdint>

#include "framework/composite/register_rows.h"

namespace vio_registers {

// Byte offsets within the window. WINDOW_END is exclusive and also sizes the bridge's storage:
// 0x110 is 272 bytes, or 68 words, 4 for the signals and 64 for the values.
enum Offset : uint32_t {
    SIGNAL_OUT_ARGUMENT = 0x000,
    SIGNAL_OUT = 0x004,
    SIGNAL_IN_ARGUMENT = 0x008,
    SIGNAL_IN = 0x00C,
    // Value n is at VALUE_FIRST + 4 n, so value 63 is at 0x10C, the last word before WINDOW_END.
    VALUE_FIRST = 0x010,
    WINDOW_END = 0x110,
};

using loom::FieldAccess;

inline constexpr loom::RegisterField kSignalOutArgument[] = {
    {31, 0, "", FieldAccess::ReadWrite,
     "kept: the first argument of wrSignal at the next write of SIGNAL_OUT"}};
// The argument must be written first, as the write of SIGNAL_OUT is what triggers the call.
inline constexpr loom::RegisterField kSignalOut[] = {
    {31, 0, "", FieldAccess::WriteOnly, "a write calls wrSignal(SIGNAL_OUT_ARGUMENT, value); reads 0"}};
inline constexpr loom::RegisterField kSignalInArgument[] = {
    {31, 0, "", FieldAccess::ReadWrite, "kept: the argument of rdSignal at the next read of SIGNAL_IN"}};
// Here the read is the trigger, so SIGNAL_IN_ARGUMENT must be set before it.
inline constexpr loom::RegisterField kSignalIn[] = {
    {31, 0, "", FieldAccess::ReadOnly,
     "a read calls rdSignal(SIGNAL_IN_ARGUMENT) and answers what it returns"}};
// One entry describes all 64 value registers, as they differ only in n.
inline constexpr loom::RegisterField kValue[] = {
    {31, 0, "", FieldAccess::ReadWrite,
     "64 registers at 0x010 to 0x10C, value n at 0x010 + 4 n: a write stores the value and calls wrValue(n, "
     "value), the value signed; a read calls rdValue(n), whose signed result replaces it"}};

constexpr loom::RegisterRow row(uint32_t offset, const char* name, loom::RegisterFieldList fields) {
    return {offset, name, "", fields, 0, 0, loom::ResetNote::Plain};
}

// Rows stand in offset order; the last covers the whole value range under the offset of value 0.
inline constexpr loom::RegisterRow kRows[] = {
    row(SIGNAL_OUT_ARGUMENT, "SIGNAL_OUT_ARGUMENT", loom::fieldsOf(kSignalOutArgument)),
    row(SIGNAL_OUT, "SIGNAL_OUT", loom::fieldsOf(kSignalOut)),
    row(SIGNAL_IN_ARGUMENT, "SIGNAL_IN_ARGUMENT", loom::fieldsOf(kSignalInArgument)),
    row(SIGNAL_IN, "SIGNAL_IN", loom::fieldsOf(kSignalIn)),
    row(VALUE_FIRST, "VALUE0 to VALUE63", loom::fieldsOf(kValue)),
};
inline constexpr loom::RegisterTable kTable = loom::tableOf(kRows);

}  // namespace vio_registers
