// The UART's registers and its identification. The UART and the component
// reference read these rows.
#pragma once

#include <cstdint>

#include "framework/composite/register_rows.h"
#include "peripherals/common/identification.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

// Byte offsets within the register block, one 32-bit word apart. The enumeration is unscoped, so
// its values convert to plain integers without a cast.
enum UartRegister : uint32_t {
    UART_DATA = 0x000,
    UART_STATE = 0x004,
    UART_CTRL = 0x008,
    UART_INT = 0x00C,
    UART_BAUDDIV = 0x010,
};

// As in the other field tables here, rows run from bit 31 down and cover all 32 bits without gap
// or overlap, reserved bits included under an empty name. A new field therefore has to be cut out
// of a reserved row.
inline constexpr loom::RegisterField kUartDataFields[] = {
    {31, 8, "", loom::FieldAccess::ReadsZero, ""},
    {7, 0, "DATA", loom::FieldAccess::ReadWrite,
     "write: the character to send, at the next character period; read: the last character received, or else "
     "the last one written. A read clears STATE RXFULL"},
};

// The overrun bits have the same positions as their counterparts in INT, so 0x8 clears the receive
// overrun and 0x4 the transmit overrun through either register. The two full bits ignore writes
// and change only as characters move.
inline constexpr loom::RegisterField kUartStateFields[] = {
    {31, 4, "", loom::FieldAccess::ReadsZero, ""},
    {3, 3, "RXOVR", loom::FieldAccess::WriteOneToClear,
     "receive overrun: a character arrived while RXFULL was set and replaced the one unread; writing 1 "
     "clears it and INT RXOVRINT"},
    {2, 2, "TXOVR", loom::FieldAccess::WriteOneToClear,
     "transmit overrun: DATA was written while TXFULL was set and the waiting character is lost; writing 1 "
     "clears it and INT TXOVRINT"},
    {1, 1, "RXFULL", loom::FieldAccess::ReadOnly,
     "a received character waits in DATA; reading DATA clears it"},
    {0, 0, "TXFULL", loom::FieldAccess::ReadOnly,
     "a written character waits to be sent; it leaves at the next character period"},
};

// Each interrupt enable sits two bits above its status bit in INT: TXINTEN is bit 2 for TXINT at
// bit 0, RXOVRINTEN bit 5 for RXOVRINT at bit 3. Bit 6 is not kept, so writing 0xFF reads back as
// 0xBF.
inline constexpr loom::RegisterField kUartCtrlFields[] = {
    {31, 8, "", loom::FieldAccess::ReadsZero, ""},
    {7, 7, "", loom::FieldAccess::ReadWrite, "kept and read back; no effect"},
    {6, 6, "", loom::FieldAccess::ReadsZero, ""},
    {5, 5, "RXOVRINTEN", loom::FieldAccess::ReadWrite, "1: a receive overrun raises rxOvrInt"},
    {4, 4, "TXOVRINTEN", loom::FieldAccess::ReadWrite, "1: a transmit overrun raises txOvrInt"},
    {3, 3, "RXINTEN", loom::FieldAccess::ReadWrite, "1: each character received raises rxInt"},
    {2, 2, "TXINTEN", loom::FieldAccess::ReadWrite, "1: each character sent raises txInt"},
    {1, 1, "RXEN", loom::FieldAccess::ReadWrite,
     "1: a character is taken from the input file or the terminal at each character period"},
    {0, 0, "TXEN", loom::FieldAccess::ReadWrite,
     "1: character periods run (RXEN runs them too), so a waiting character leaves; with TXEN and RXEN 0 "
     "nothing moves"},
};

// A write is a mask of the bits to clear, not a new value: with 0xF pending, writing 0x5 clears
// TXINT and TXOVRINT and leaves 0xA.
inline constexpr loom::RegisterField kUartIntFields[] = {
    {31, 4, "", loom::FieldAccess::ReadsZero, ""},
    {3, 3, "RXOVRINT", loom::FieldAccess::WriteOneToClear,
     "raised with STATE RXOVR while RXOVRINTEN is 1 (line rxOvrInt); writing 1 clears it and STATE RXOVR and "
     "lowers the line"},
    {2, 2, "TXOVRINT", loom::FieldAccess::WriteOneToClear,
     "raised with STATE TXOVR while TXOVRINTEN is 1 (line txOvrInt); writing 1 clears it and STATE TXOVR and "
     "lowers the line"},
    {1, 1, "RXINT", loom::FieldAccess::WriteOneToClear,
     "raised at each character received while RXINTEN is 1 (line rxInt); writing 1 clears it and lowers the "
     "line; reading DATA does not"},
    {0, 0, "TXINT", loom::FieldAccess::WriteOneToClear,
     "raised at each character sent while TXINTEN is 1 (line txInt); writing 1 clears it and lowers the "
     "line; writing DATA does not"},
};

// A divisor of 16 gives a character period of 160 clock cycles; the largest, 0xFFFFF, gives
// 10485750.
inline constexpr loom::RegisterField kUartBaudDivFields[] = {
    {31, 20, "", loom::FieldAccess::ReadsZero, ""},
    {19, 0, "BAUDDIV", loom::FieldAccess::ReadWrite,
     "the divisor of the UART's clock: a character period is 10 x BAUDDIV cycles of it; 0 moves no "
     "character"},
};

// One row per UartRegister value, in rising offset order. The identification registers have no row
// here; kUartIdentity describes them.
inline constexpr loom::RegisterRow kUartRegisterRows[] = {
    {UART_DATA, "QWELL_UART_Data", "", loom::fieldsOf(kUartDataFields), 0, 0, loom::ResetNote::ReadEffect,
     "a second write before the first character has left replaces it (transmit overrun)"},
    {UART_STATE, "QWELL_UART_State", "", loom::fieldsOf(kUartStateFields)},
    {UART_CTRL, "QWELL_UART_Ctrl", "", loom::fieldsOf(kUartCtrlFields), 0, 0, loom::ResetNote::Plain,
     "clearing an interrupt enable lowers no line"},
    {UART_INT, "QWELL_UART_Int", "", loom::fieldsOf(kUartIntFields), 0, 0, loom::ResetNote::Plain,
     "a line stays raised until its bit is cleared here (or, for the overruns, in STATE)"},
    {UART_BAUDDIV, "QWELL_UART_BaudDiv", "", loom::fieldsOf(kUartBaudDivFields), 16, 16},
};

// Being inline, this table and its rows are one object across all sources that include the header,
// so its readers share the same data.
inline constexpr loom::RegisterTable kUartRegisterTable = loom::tableOf(kUartRegisterRows);

// The first two values are the part number and the revision, answered at offsets 0xFD0 to 0xFFC.
inline constexpr loom::periph::IdentificationValues kUartIdentity{0x821, 1, 0x00, 0,
                                                                  loom::periph::DesignerLayout::Jep106};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
