// The system control block's five registers and its identification values,
// declared once for the device (its offsets and its debug view) and for the
// component reference.
#pragma once

#include <cstdint>

#include "framework/composite/register_rows.h"
#include "peripherals/common/identification.h"

namespace loom::periph {

// The enumerators are unscoped and convert to uint32_t, so they serve both as case labels in the
// device and as offsets in the rows below. Each must be a multiple of 4, because read_register
// rounds the offset down before comparing.
enum SysCtrlRegister : uint32_t {
    MEM_CTRL = 0x000,
    PMU_CTRL = 0x004,
    SYS_CTRL = 0x008,
    EMICTRL = 0x00C,
    RESET = 0x010,
};

// Part number 0x826, revision 1, designer code 0x5A7.
inline constexpr IdentificationValues kSysCtrlIdentification{0x826, 1, 0x00, 0, DesignerLayout::Jep106};

namespace sysctrl_fields {

using A = FieldAccess;

// One field covers bits 31 to 0, so the whole value is kept: writing 0x100 reads back as 0x100 and
// asserts the output.
inline constexpr RegisterField kRemap[] = {
    {31, 0, "REMAP", A::ReadWrite,
     "each write drives remap_out: asserted while the value is not 0, released for 0 (the board leaves "
     "remap_out unconnected)"},
};
inline constexpr RegisterField kPmuEnable[] = {
    {31, 0, "PMUENABLE", A::ReadWrite,
     "each write drives pmue_out: asserted while the value is not 0, released for 0 (unconnected on the "
     "board)"},
};
inline constexpr RegisterField kLockupReset[] = {
    {31, 0, "LOCKUPRESET", A::ReadWrite,
     "each write drives lockupreset_out: asserted while the value is not 0, released for 0 (unconnected on "
     "the board)"},
};
// The device only stores this word in emiCtrl_; no output is driven from it.
inline constexpr RegisterField kEmiControl[] = {
    {31, 0, "EMICTRL", A::ReadWrite, "kept; no effect"},
};

// The three request bits are separate constants because the device takes its masks from them, both
// to record a request and to clear it. Moving a bit here moves it in both places.
inline constexpr RegisterField kResetSysreset{0, 0, "SYSRESETREQ", A::WriteOneToClear,
                                              "1 after a request on sysreset (unconnected on the board)"};
inline constexpr RegisterField kResetWatchdog{1, 1, "WDOGRESETREQ", A::WriteOneToClear,
                                              "1 after the watchdog requested a reset; on the board that "
                                              "request is the board's power-on reset, which clears this "
                                              "register, so the bit is never seen"};
// The two leading numbers are the highest and lowest bit, so 2, 2 is the single bit with mask 0x4.
inline constexpr RegisterField kResetLockup{2, 2, "LOCKUPRESET", A::WriteOneToClear,
                                            "1 after a request on lockup (unconnected on the board)"};
// Runs from the top bit down and covers the word without gaps: 31 to 3, then 2, 1 and 0. The upper
// bits read 0 because the device sets only the three named ones.
inline constexpr RegisterField kResetInformation[] = {
    {31, 3, "reserved", A::ReadsZero, "reads 0"},
    kResetLockup,
    kResetWatchdog,
    kResetSysreset,
};

}  // namespace sysctrl_fields

// The device's debug view is built from this array, so a new row shows up there by itself. Its
// behaviour does not: read_register and write_register need their own cases for it. Rows that end
// after their fields leave the remaining members at their defaults.
inline constexpr RegisterRow kSysCtrlRegisterRows[] = {
    {MEM_CTRL, "MEM_CTRL", "Memory Remap Control", fieldsOf(sysctrl_fields::kRemap), 0, 0, ResetNote::Plain,
     "reads 1 after the block's initialization and 0 after a reset; the board resets it before it runs"},
    {PMU_CTRL, "PMU_CTRL", "PMU ENable Control", fieldsOf(sysctrl_fields::kPmuEnable)},
    {SYS_CTRL, "SYS_CTRL", "Lockup Reset Control", fieldsOf(sysctrl_fields::kLockupReset)},
    {EMICTRL, "EMICTRL", "EMI Control Register", fieldsOf(sysctrl_fields::kEmiControl)},
    {RESET, "RESET", "Reset Value Control", fieldsOf(sysctrl_fields::kResetInformation), 0, 0,
     ResetNote::Plain, "a recorded request stays until software writes 1 to its bit or the block is reset"},
};

// Built from the array above, so the rows are maintained in one place.
inline constexpr RegisterTable kSysCtrlRegisterTable = tableOf(kSysCtrlRegisterRows);

}  // namespace loom::periph
