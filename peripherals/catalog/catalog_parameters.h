// The own parameters of the peripherals, security and DMA types, in the
// order of each type's parameter array.
#pragma once

#include "framework/generated/parameter_row.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS::catalog {

using loom::boolParameter;
using loom::intParameter;
using loom::kNoMaximum;
using loom::kNoMinimum;
using loom::stringParameter;

// Three type rows share this array: the connection test and its two children, the port transfer
// and the GPIO1 test. A row added here therefore appears in all three types.
inline constexpr loom::ParameterRow kGpioTestParameters[] = {
    boolParameter("GPIO_test_enable", false, false, "Enable GPIO connection test"),
};

// The default size is 2^32, one more than 32 bits can hold, so the value must stay 64 bits wide on
// its way through the row. Each integer default is written twice, as a number and as text, and the
// two have to be changed together.
inline constexpr loom::ParameterRow kRAMDeviceParameters[] = {
    intParameter("size", kNoMinimum, kNoMaximum, 0x100000000, "0x100000000", false, "Memory Size"),
    intParameter("fill1", kNoMinimum, kNoMaximum, 0xDFDFDFCF, "0xdfdfdfcf", false,
                 "Fill pattern 1, initialise memory at start of simulation with alternating fill1, fill2 "
                 "pattern"),
    intParameter("fill2", kNoMinimum, kNoMaximum, 0xCFDFDFDF, "0xcfdfdfdf", false,
                 "Fill pattern 2, initialise memory at start of simulation with alternating fill1, fill2 "
                 "pattern"),
    boolParameter("enable_atomic_ops", false, false, "Supports Atomic Operations"),
};

// The overrun mode is the one bounded number here: 0 to 2, with 2 (block after overrun) as the
// default.
inline constexpr loom::ParameterRow kUARTParameters[] = {
    stringParameter("out_file", "", false,
                    "Output file to hold data written by the UART (use '-' to send all output to stdout)"),
    stringParameter("in_file", "", false, "Input file for data to be read by the UART"),
    boolParameter("unbuffered_output", false, false, "Unbuffered output"),
    stringParameter("in_file_escape_sequence", "##", false, "Input file escape sequence"),
    boolParameter("shutdown_on_eot", false, false,
                  "Shutdown simulation when a EOT (ASCII 4) char is transmitted (useful for regression "
                  "tests when semihosting is not available)"),
    stringParameter("shutdown_tag", "", true, "Shutdown simulation when a string is transmitted"),
    intParameter("rx_overrun_mode", 0, 2, 2, "0x2", false,
                 "Block receive on RX_OVERRUN - 0:Never; 1:Before overrun; 2:After overrun"),
};

// Each maximum is the largest value its bit field holds: 4095 for the twelve bits 15:4, and 15 for
// the four-bit fields. The rows are not in bit order.
inline constexpr loom::ParameterRow kVGAParameters[] = {
    intParameter("SCC_ID.AN", 0, 4095, 0, "0x0", false,
                 "SCC_ID[15:4], Primary part number i.e. Application Note number"),
    intParameter("SCC_ID.Variant", 0, 15, 0, "0x0", false, "SCC_ID[23:20], X in the FGPA version 'rXpY'"),
    intParameter("SCC_ID.Revision", 0, 15, 1, "0x1", false, "SCC_ID[3:0], Y in the FGPA version 'rXpY'"),
};

// Both masks stop at 0xFFFF, one bit for each of the ports 0 to 15. With the defaults every port
// is checked and every port is enabled.
inline constexpr loom::ParameterRow kProtectionControllerParameters[] = {
    intParameter("diagnostics", 0, 4, 0, "0", true, "Diagnostics"),
    intParameter("NONSEC_MASK", 0, 0xFFFF, 0, "0x0000", false,
                 "16-bit wide mask for security checking of ports: 0 = check, 1 = mask"),
    boolParameter("DISABLE_GATING", false, false, "Disable Memory gating logic"),
    intParameter("PORTx_ENABLE", 0, 0xFFFF, 0xFFFF, "0xFFFF", false,
                 "Enable (1) or disable (0) port x (where x is between 0-15): enable = 1, disable = 0"),
};

// The unlock key's default: the project's own constant.
inline constexpr int64_t kWatchdogUnlockKey = 0x5A7C0DE5;

// The key may be any unsigned 32-bit value. Its default text repeats kWatchdogUnlockKey by hand,
// so a change of the constant needs the same change here.
inline constexpr loom::ParameterRow kWatchdogParameters[] = {
    boolParameter("simhalt", false, true, "Halt on reset."),
    intParameter("unlock_key", 0, 0xFFFFFFFF, kWatchdogUnlockKey, "0x5A7C0DE5", false,
                 "Value that unlocks the watchdog registers when written to QWELL_WDOG_LOCK"),
};

// The DMA controller reads these rows by position through its DmacParameter enum: 0 is fifo_size
// and 3 is activate_delay. Inserting or moving a row needs the same edit there. The table sets no
// limits, and the component itself clamps fifo_size.
inline constexpr loom::ParameterRow kDMACParameters[] = {
    intParameter("fifo_size", kNoMinimum, kNoMaximum, 16, "16", false, "Channel FIFO size in bytes"),
    intParameter("max_transfer", kNoMinimum, kNoMaximum, 256, "256", false, "Largest atomic transfer"),
    boolParameter("generate_clear", false, false, "Generate clear response"),
    intParameter("activate_delay", kNoMinimum, kNoMaximum, 0, "0", false, "request delay"),
};

// The limits match the protection controller's diagnostics row, but the tables are separate, so a
// change to one leaves the other as it is.
inline constexpr loom::ParameterRow kLabellerParameters[] = {
    intParameter("diagnostics", 0, 4, 0, "0", false, "Diagnostics"),
};

// The two directions are set independently, and the default of 1 transmits in both.
inline constexpr loom::ParameterRow kSecurityModifierParameters[] = {
    intParameter("behaviour_ns_to_s", kNoMinimum, kNoMaximum, 1, "1", false,
                 "Behaviour for NS transactions to S space : 0:block 1:transmit 2:convert to S"),
    intParameter("behaviour_s_to_ns", kNoMinimum, kNoMaximum, 1, "1", false,
                 "Behaviour for S transactions to NS space : 0:block 1:transmit 2:convert to NS"),
};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS::catalog
