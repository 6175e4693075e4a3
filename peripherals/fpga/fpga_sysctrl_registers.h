// The FPGA system control's registers, declared once for the register block
// (its offsets and the LCD lines' bits), the debug view and the component
// reference. RESERVED4 has no register on the bus: only the debug view
// lists it, at 0x28, where it reads 0 and ignores writes as every offset
// without a register does.
#pragma once

#include <cstdint>

#include "framework/composite/register_rows.h"

namespace loom::periph {

namespace fpga_reg {
// Each offset is a multiple of 4, which the block's read relies on when it clears the low two
// bits: 0x1B reads COUNTER at 0x18, while a write to 0x1B is ignored.
enum FpgaSysCtrlRegister : uint64_t {
    LED = 0x00,
    BUTTON = 0x08,
    CLK1HZ = 0x10,
    CLK100HZ = 0x14,
    COUNTER = 0x18,
    PRESCALE = 0x1C,
    PSCNTR = 0x20,
    RESERVED4 = 0x28,
    MISC = 0x4C,
};
}  // namespace fpga_reg

namespace fpga_fields {

using A = FieldAccess;

inline constexpr RegisterField kLed[] = {
    {31, 2, "kept", A::ReadWrite, "kept; no effect"},
    {1, 0, "LED", A::ReadWrite, "bit n lights user LED n of the board's window (each write is sent to it)"},
};
// A write does reach the block's button_, but the next read replaces it with the port's answer;
// the kept value shows only when the port gives none.
inline constexpr RegisterField kButton[] = {
    {31, 2, "reserved", A::ReadsZero, "reads 0"},
    {1, 0, "BUTTON", A::ReadOnly,
     "bit n is 1 while push button n of the board's window is pressed (0 without a window); each read asks "
     "the window again, so a value written is not read back"},
};
// The division drops the remainder: CLK100HZ at 199 gives 1, and at 200 gives 2.
inline constexpr RegisterField kSeconds[] = {
    {31, 0, "CLK1HZ", A::ReadWrite,
     "CLK100HZ / 100, set at each tick: the seconds of simulated time; a value written holds until the next "
     "tick"},
};
inline constexpr RegisterField kTicks[] = {
    {31, 0, "CLK100HZ", A::ReadWrite,
     "counts up 100 times a second of simulated time, wrapping; a value written counts on from there"},
};
// With PRESCALE at 2, a clock cycle's 25 units make COUNTER advance by 8 or 9, depending on what
// PSCNTR already holds.
inline constexpr RegisterField kCounter[] = {
    {31, 0, "COUNTER", A::ReadWrite,
     "counts up once every PRESCALE + 1 units, wrapping: 25 units to each cycle of the block's clock, and "
     "within one cycle each access of COUNTER, PRESCALE or PSCNTR adds one unit (at most 24)"},
};
// A PRESCALE of 24 makes COUNTER advance once per clock cycle, and 0 makes it advance on every
// unit.
inline constexpr RegisterField kPrescale[] = {
    {31, 0, "PRESCALE", A::ReadWrite,
     "COUNTER counts once every PRESCALE + 1 units (0xFFFFFFFF: 2^32); a write loads PSCNTR with the same "
     "value"},
};
// A write may exceed PRESCALE, and the next count folds it back into range: with PRESCALE 2 and
// PSCNTR 10, one more unit makes 11, so COUNTER gains 3 and PSCNTR becomes 2.
inline constexpr RegisterField kPrescaleCount[] = {
    {31, 0, "PSCNTR", A::ReadWrite, "the units gathered toward COUNTER's next count, 0 to PRESCALE"},
};
inline constexpr RegisterField kReserved[] = {
    {31, 0, "reserved", A::ReadsZero, "reads 0"},
};

// This field and the chip select are objects of their own because the block takes its bit masks
// from them; moving a bit here also moves it in the block's write.
inline constexpr RegisterField kMiscLcdReset{
    3, 3, "LCD_RESET", A::ReadWrite,
    "drives the LCD controller's reset at each write: 0 asserts it, 1 releases it"};
inline constexpr RegisterField kMiscLcdChipSelect{
    0, 0, "LCD_CS", A::ReadWrite,
    "drives the LCD controller's chip select at each write: 1 asserts it, 0 releases it"};
// Fields run from the high bit down and cover all 32 bits. The bits marked kept are stored with
// the rest of the word and read back.
inline constexpr RegisterField kMisc[] = {
    {31, 4, "kept", A::ReadWrite, "kept; no effect"},
    kMiscLcdReset,
    {2, 1, "kept", A::ReadWrite, "kept; no effect"},
    kMiscLcdChipSelect,
};

}  // namespace fpga_fields

// In the debug view's order, each with the empty description it gives.
inline constexpr RegisterRow kFpgaSysCtrlRegisterRows[] = {
    {fpga_reg::LED, "FpgaLED", "", fieldsOf(fpga_fields::kLed)},
    {fpga_reg::BUTTON, "FpgaBUTTON", "", fieldsOf(fpga_fields::kButton), 0, 0, ResetNote::Live},
    {fpga_reg::CLK1HZ, "FpgaCLK1HZ", "", fieldsOf(fpga_fields::kSeconds), 0, 0, ResetNote::Live},
    {fpga_reg::CLK100HZ, "FpgaCLK100HZ", "", fieldsOf(fpga_fields::kTicks), 0, 0, ResetNote::Live},
    {fpga_reg::COUNTER, "FpgaCOUNTER", "", fieldsOf(fpga_fields::kCounter), 0, 0, ResetNote::Live},
    {fpga_reg::PRESCALE, "FpgaPRESCALE", "", fieldsOf(fpga_fields::kPrescale), 0, 0, ResetNote::Plain,
     "2 after the block's initialization, 0 after a reset; the board resets it before it runs"},
    {fpga_reg::PSCNTR, "FpgaPSCNTR", "", fieldsOf(fpga_fields::kPrescaleCount), 0, 0, ResetNote::Live},
    {fpga_reg::RESERVED4, "FpgaRESERVED4", "", fieldsOf(fpga_fields::kReserved), 0, 0, ResetNote::Plain,
     "no register: listed by the debug view only"},
    {fpga_reg::MISC, "FpgaMISC", "", fieldsOf(fpga_fields::kMisc)},
};

// A new row alone gives a register no behaviour: the block's kept and write each need a case for
// its offset, or it reads 0 and ignores writes.
inline constexpr RegisterTable kFpgaSysCtrlRegisterTable = tableOf(kFpgaSysCtrlRegisterRows);

}  // namespace loom::periph
