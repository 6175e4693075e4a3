// The GPIO block's registers and its identification. The block, its debug
// view (which shows each masked window at its last word, where all eight
// pins are selected) and the component reference read these rows.
#pragma once

#include <cstdint>

#include "framework/composite/register_rows.h"
#include "peripherals/common/identification.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

// Below 0x400 each offset names one register. The two windows instead carry a pin mask in the
// address, at four bytes per mask value: mask 0x81 in the low window is 0x400 + 4 x 0x81 = 0x604.
// GPIO_WINDOWS_END is the first offset past the high window, so it belongs to neither.
enum GpioRegister : uint32_t {
    GPIO_DATA = 0x000,
    GPIO_DATAOUT = 0x004,
    GPIO_OUTENSET = 0x010,
    GPIO_OUTENCLR = 0x014,
    GPIO_ALTFUNCSET = 0x018,
    GPIO_ALTFUNCCLR = 0x01C,
    GPIO_INTENSET = 0x020,
    GPIO_INTENCLR = 0x024,
    GPIO_INTTYPESET = 0x028,
    GPIO_INTTYPECLR = 0x02C,
    GPIO_INTPOLSET = 0x030,
    GPIO_INTPOLCLR = 0x034,
    GPIO_INTSTATUSCLR = 0x038,
    GPIO_LOW_WINDOW = 0x400,
    GPIO_HIGH_WINDOW = 0x800,
    GPIO_WINDOWS_END = 0xC00,
};

// A window's word offsets run over its 1 KiB.
inline constexpr uint32_t kGpioWindowLastWord = 0x3FC;

// Nothing on the board drives a GPIO input: the inputs read 0 and no
// interrupt is ever evaluated.
inline constexpr const char* kGpioInterruptRemark =
    "takes effect at the next input update; nothing on the board drives GPIO_In, so no pin is ever pending";

// DATA and DATAOUT are separate values that agree only after a write here. Writing 0xF0 to DATA
// and then 0x0F to DATAOUT leaves DATA reading 0xF0 while GPIO_Out carries 0x0F.
inline constexpr loom::RegisterField kGpioDataFields[] = {
    {31, 0, "DATA", loom::FieldAccess::ReadWrite,
     "reads the value last written here, all 32 bits, not the pins' inputs; a write sets DATA and DATAOUT to "
     "the whole value and sends DATAOUT on GPIO_Out (bits 15:0 are pins 15:0)"},
};

// Since DATA stays as it was, software that changes the outputs here must read them back here too;
// DATA would show an older value.
inline constexpr loom::RegisterField kGpioDataOutFields[] = {
    {31, 0, "DATAOUT", loom::FieldAccess::ReadWrite,
     "the output value, all 32 bits, sent on GPIO_Out at each write here, of DATA or of a masked window; "
     "DATA is not changed"},
};

// One text serves both the DATA and DATAOUT rows, because a write to either sends DATAOUT on
// GPIO_Out. As bit values, the GPIO0 lines named here are 0x400 for the warm reset, 0x4000 for
// cpu_halt_test and 0x8000 for the NMI.
inline constexpr const char* kGpioOutputRemark =
    "GPIO_Out reaches nothing unless the board's parameter GPIO_test_enable is true; then GPIO0 bit 10 "
    "drives the processor subsystem's warm reset, bit 14 cpu_halt_test and bit 15 the NMI, and GPIO0 bits "
    "13:11 select the line GPIO1's output drives (only lines 9 to 11 are wired, to the processor subsystem's "
    "security interrupt inputs); GPIO2's and GPIO3's outputs reach nothing";

// Defines the two field arrays of a set and clear pair from one description, so that the texts
// cannot drift apart; only the access kind differs. Writing 0x5 to the set register and then 0x4
// to the clear register leaves 0x1 of a word that began at 0, since bits written as 0 change
// nothing. The macro supplies its own semicolons, so its uses carry none, and it is undefined
// after the last pair to keep it out of including files.
#define ZRK_GPIO_PAIR_FIELDS(set, clear, word, meaning)             \
    inline constexpr loom::RegisterField set[] = {                  \
        {31, 0, word, loom::FieldAccess::WriteOneToSet, meaning},   \
    };                                                              \
    inline constexpr loom::RegisterField clear[] = {                \
        {31, 0, word, loom::FieldAccess::WriteOneToClear, meaning}, \
    };
// clang-format off
ZRK_GPIO_PAIR_FIELDS(kGpioOutEnSetFields, kGpioOutEnClrFields, "OUTEN",
    "one bit per pin, 1 output: a masked read shows the pin's bit of DATA; 0 input: it shows the pin's "
    "input. GPIO_Out carries DATAOUT whatever it says")
ZRK_GPIO_PAIR_FIELDS(kGpioAltFuncSetFields, kGpioAltFuncClrFields, "ALTFUNC",
    "one bit per pin, kept only: nothing on the board has an alternate function")
ZRK_GPIO_PAIR_FIELDS(kGpioIntEnSetFields, kGpioIntEnClrFields, "INTEN",
    "one bit per pin, 1: the pin may be pending and raise GPIO_Intr")
ZRK_GPIO_PAIR_FIELDS(kGpioIntTypeSetFields, kGpioIntTypeClrFields, "INTTYPE",
    "one bit per pin, 1 edge, 0 level")
ZRK_GPIO_PAIR_FIELDS(kGpioIntPolSetFields, kGpioIntPolClrFields, "INTPOL",
    "one bit per pin: for an edge pin 1 rising, 0 falling; for a level pin 1 pending while the input is low, "
    "0 pending while it is high")
// clang-format on
#undef ZRK_GPIO_PAIR_FIELDS

inline constexpr loom::RegisterField kGpioIntStatusFields[] = {
    {31, 16, "", loom::FieldAccess::ReadsZero, ""},
    {15, 0, "PENDING", loom::FieldAccess::WriteOneToClear,
     "the pins found pending at the last input update (GPIO_Intr is raised while any is); writing 1 clears a "
     "pin's bit and lowers GPIO_Intr once none is left, until the next input update finds it again"},
};

// Mask 0x0F is the word at 0x400 + 4 x 0x0F = 0x43C, where writing 0xFF changes only DATAOUT's
// bits 3:0. Mask 0, at 0x400 itself, selects no pin. A read takes an output pin's bit from DATA
// and not from DATAOUT, so it need not show what was just written through the window.
inline constexpr loom::RegisterField kGpioMaskLowFields[] = {
    {31, 8, "", loom::FieldAccess::ReadsZero, ""},
    {7, 0, "PINS", loom::FieldAccess::ReadWrite,
     "pins 7:0 where the mask selects them: a read shows DATA's bit for an output pin, the input for an "
     "input pin; a write sets DATAOUT's bit and sends DATAOUT"},
};

// Mask bit n selects pin n + 8, but the data keeps its place in the word and is not shifted down.
// To set pin 10 alone, use mask 0x04, at 0x800 + 4 x 0x04 = 0x810, and write 0x400.
inline constexpr loom::RegisterField kGpioMaskHighFields[] = {
    {31, 16, "", loom::FieldAccess::ReadsZero, ""},
    {15, 8, "PINS", loom::FieldAccess::ReadWrite,
     "pins 15:8 where the mask selects them: a read shows DATA's bit for an output pin, the input for an "
     "input pin; a write sets DATAOUT's bit and sends DATAOUT"},
    {7, 0, "", loom::FieldAccess::ReadsZero, ""},
};

// Each window has a single row at its base offset, standing for all its words; adding
// kGpioWindowLastWord gives the word the debug view shows, 0x400 + 0x3FC = 0x7FC for the low one.
// The initializers are positional, so a row with a remark must also spell out the two zeros and
// the reset note before it.
inline constexpr loom::RegisterRow kGpioRegisterRows[] = {
    {GPIO_DATA, "DATA", "Data", loom::fieldsOf(kGpioDataFields), 0, 0, loom::ResetNote::Plain,
     kGpioOutputRemark},
    {GPIO_DATAOUT, "DATAOUT", "Data out", loom::fieldsOf(kGpioDataOutFields), 0, 0, loom::ResetNote::Plain,
     kGpioOutputRemark},
    {GPIO_OUTENSET, "OUTENSET", "Data direction set", loom::fieldsOf(kGpioOutEnSetFields)},
    {GPIO_OUTENCLR, "OUTENCLR", "Data direction clear", loom::fieldsOf(kGpioOutEnClrFields)},
    {GPIO_ALTFUNCSET, "ALTFUNCSET", "Alt function set", loom::fieldsOf(kGpioAltFuncSetFields)},
    {GPIO_ALTFUNCCLR, "ALTFUNCCLR", "Alt function clear", loom::fieldsOf(kGpioAltFuncClrFields)},
    {GPIO_INTENSET, "INTENSET", "Interrupt enable", loom::fieldsOf(kGpioIntEnSetFields), 0, 0,
     loom::ResetNote::Plain, kGpioInterruptRemark},
    {GPIO_INTENCLR, "INTENCLR", "Interrupt clear", loom::fieldsOf(kGpioIntEnClrFields), 0, 0,
     loom::ResetNote::Plain, kGpioInterruptRemark},
    {GPIO_INTTYPESET, "INTTYPESET", "Interrupt type set", loom::fieldsOf(kGpioIntTypeSetFields), 0, 0,
     loom::ResetNote::Plain, kGpioInterruptRemark},
    {GPIO_INTTYPECLR, "INTTYPECLR", "Interrupt type clear", loom::fieldsOf(kGpioIntTypeClrFields), 0, 0,
     loom::ResetNote::Plain, kGpioInterruptRemark},
    {GPIO_INTPOLSET, "INTPOLSET", "Interrupt polarity set", loom::fieldsOf(kGpioIntPolSetFields), 0, 0,
     loom::ResetNote::Plain, kGpioInterruptRemark},
    {GPIO_INTPOLCLR, "INTPOLCLR", "Interrupt polarity clear", loom::fieldsOf(kGpioIntPolClrFields), 0, 0,
     loom::ResetNote::Plain, kGpioInterruptRemark},
    {GPIO_INTSTATUSCLR, "INTSTATUSCLR", "Interrupt Status/Clear", loom::fieldsOf(kGpioIntStatusFields), 0, 0,
     loom::ResetNote::Plain,
     "the block evaluates its interrupt only at an input update, and nothing on the board drives GPIO_In, so "
     "on this board no pin is ever pending and GPIO_Intr stays low. The block's description gives a write "
     "one effect, int_clear_mask = int_clear_mask AND NOT value, on a mask of excluded pins that starts 0 "
     "and that nothing sets, so it changes nothing; clearing a pending bit, and lowering the line at once, "
     "is an acknowledgement this program adds, which the description leaves to it"},
    {GPIO_LOW_WINDOW, "MASKLOWBYTE", "Interrupt Mask", loom::fieldsOf(kGpioMaskLowFields), 0, 0,
     loom::ResetNote::Plain,
     "0x400 to 0x7FC: the word at 0x400 + 4 x mask reaches the pins of the 8-bit mask; the debug view shows "
     "the window at 0x7FC, all eight pins"},
    {GPIO_HIGH_WINDOW, "MASKHIGHBYTE", "Interrupt Mask", loom::fieldsOf(kGpioMaskHighFields), 0, 0,
     loom::ResetNote::Plain,
     "0x800 to 0xBFC: the word at 0x800 + 4 x mask reaches pins 15:8 through the 8-bit mask; the debug view "
     "shows the window at 0xBFC, all eight pins"},
};

// Built from the array above, so rows added there enter the table without a separate count to
// maintain.
inline constexpr loom::RegisterTable kGpioRegisterTable = loom::tableOf(kGpioRegisterRows);

// The values are positional and must follow the order in which IdentificationValues takes them.
// Jep106 names the JEDEC standard for manufacturer codes.
inline constexpr loom::periph::IdentificationValues kGpioIdentity{0x820, 1, 0x00, 0,
                                                                  loom::periph::DesignerLayout::Jep106};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
