// The processor subsystem's system control block as register rows: its own
// registers (the debug view lists those before INITSVRTOR1) and the window
// onto the power dependency matrix, forwarded at platform types 2 and 3.
#pragma once

#include <cstdint>

#include "framework/composite/register_rows.h"
#include "peripherals/common/identification.h"

namespace loom::periph::system_control {

// Holds the system control block as constant data. The enum gives the byte offsets of its own
// registers, the tables in rows split each register into bit fields, and
// kSystemControlRegisterRows joins offset, fields, reset values and remarks into the table that
// tableOf wraps at the end. No register access is carried out here. The macros write out the
// repetitive fields and rows and are undefined after use, so they do not reach files that include
// this one.
enum : uint32_t {
    SECDBGSTAT = 0x000,
    SECDBGSET = 0x004,
    SECDBGCLR = 0x008,
    RESET_SYNDROME = 0x100,
    RESET_MASK = 0x104,
    SWRESET = 0x108,
    GRETREG = 0x10C,
    INITSVRTOR0 = 0x110,
    INITSVRTOR1 = 0x114,
    CPUWAIT = 0x118,
    BUSWAIT = 0x11C,
    WICCTRL = 0x120,
};

// Bit 0 alone, the POR bit of kResetSyndromeFields: after a power-on reset no other cause is
// shown.
constexpr uint32_t POWER_ON_SYNDROME = 0x001;
// Bits 5:0 are clear, as both vector table registers describe only bits 31:6 as writable; a reset
// value with a low bit set would contradict their fields.
constexpr uint32_t VECTOR_TABLE_RESET = 0x10000000;
// cpu0wait false, cpu1wait true: the parameters' defaults and the board's.
constexpr uint32_t CPUWAIT_BOARD = 0x2;

inline constexpr IdentificationValues kSystemControlIdentification{0x854, 1, 0x00, 0, DesignerLayout::Jep106};

namespace rows {

// The field tables below cover bits 31:0 without gap or overlap. Bits with no function get an RZ
// entry with an empty name, so a new field must be cut out of the RZ range around it.
constexpr FieldAccess RW = FieldAccess::ReadWrite;
constexpr FieldAccess RO = FieldAccess::ReadOnly;
constexpr FieldAccess WO = FieldAccess::WriteOnly;
constexpr FieldAccess RZ = FieldAccess::ReadsZero;

// clang-format off
// Debug enable i (0 dbgen, 1 niden, 2 spiden, 3 spniden) in bits 2i and 2i + 1.
#define ZRK_DEBUG_ENABLES(PAIR) PAIR(0, 1, "DBGEN", "dbgen") PAIR(2, 3, "NIDEN", "niden") \
    PAIR(4, 5, "SPIDEN", "spiden") PAIR(6, 7, "SPNIDEN", "spniden") {31, 8, "", RZ, ""},
// The input and the selection are separate bits, so software can still see the input while the
// output ignores it. The pair (4, 5, "SPIDEN", "spiden") becomes SPIDEN_IN at bit 4 and SPIDEN_SEL
// at bit 5.
#define ZRK_STATUS(low, high, NAME, line)                                                          \
    {low, low, NAME "_IN", RO, "1 while the " line " input is asserted"},                         \
    {high, high, NAME "_SEL", RO, "1: the " line " output follows the value set through SECDBGSET, not the input"},
// Value and selection are set independently, and bits written as 0 request nothing. Writing 0x30
// sets the spiden value (bit 4) and makes the output follow it (bit 5); writing 0x10 alone
// prepares the value without selecting it.
#define ZRK_SET(low, high, NAME, line)                                                              \
    {low, low, NAME "_VAL", WO, "writing 1 sets the value the " line " output takes while selected"}, \
    {high, high, NAME "_SEL", WO, "writing 1 makes the " line " output follow that value"},
// Uses the same bit positions as the set register. Writing 0x20 hands spiden back to its input and
// leaves the stored value alone, since bit 4 is 0.
#define ZRK_CLEAR(low, high, NAME, line)                                                              \
    {low, low, NAME "_VAL", WO, "writing 1 clears the value the " line " output takes while selected"}, \
    {high, high, NAME "_SEL", WO, "writing 1 makes the " line " output follow its input again"},
// The three tables come from one list of pairs, which keeps a debug enable at the same bits in
// SECDBGSTAT, SECDBGSET and SECDBGCLR. The list's entries carry their own commas and it supplies
// the filler for bits 31:8.
inline constexpr RegisterField kSecDbgStatFields[] = {ZRK_DEBUG_ENABLES(ZRK_STATUS)};
inline constexpr RegisterField kSecDbgSetFields[] = {ZRK_DEBUG_ENABLES(ZRK_SET)};
inline constexpr RegisterField kSecDbgClrFields[] = {ZRK_DEBUG_ENABLES(ZRK_CLEAR)};
#undef ZRK_DEBUG_ENABLES
#undef ZRK_STATUS
#undef ZRK_SET
#undef ZRK_CLEAR

// The watchdogs' and the lockups' requests are power-on resets, which set
// the syndrome to 0x001 again: their bits are never seen after the request.
#define ZRK_POWER_ON_CAUSE(what) \
    "1: " what "; such a request is a power-on reset, which sets the register to 0x001, so it reads 0 afterwards"
// Causes add up across warm resets: after power-on, a cpu0 request and then a software request,
// the register holds 0x001 + 0x010 + 0x200 = 0x211 until it is written or a power-on reset occurs.
inline constexpr RegisterField kResetSyndromeFields[] = {
    {0, 0, "POR", RW, "1: a power-on reset"},
    {1, 1, "NSWD", RW, ZRK_POWER_ON_CAUSE("the non-secure watchdog requested a reset")},
    {2, 2, "SWD", RW, ZRK_POWER_ON_CAUSE("the secure watchdog requested a reset")},
    {3, 3, "SLOWCLKWD", RW, ZRK_POWER_ON_CAUSE("the 32 kHz watchdog requested a reset")},
    {4, 4, "CPU0RST", RW, "1: cpu0 requested a system reset"},
    {5, 5, "CPU1RST", RW, "1: cpu1 requested a system reset"},
    {6, 6, "CPU0LOCKUP", RW, ZRK_POWER_ON_CAUSE("cpu0 locked up")},
    {7, 7, "CPU1LOCKUP", RW, ZRK_POWER_ON_CAUSE("cpu1 locked up")},
    {8, 8, "EXTWARM", RW, "1: the external warm reset was requested"},
    {9, 9, "SWRESET", RW, "1: software requested a reset (SWRESET)"},
    {31, 10, "", RZ, ""},
};
#undef ZRK_POWER_ON_CAUSE
// The writable bits are 1 and 4 to 7, mask 0xF2, at the positions these causes have in
// RESET_SYNDROME. The register resets to 0, so these requests are ignored until software enables
// them.
inline constexpr RegisterField kResetMaskFields[] = {
    {0, 0, "", RZ, ""},
    {1, 1, "NSWD", RW, "1: the non-secure watchdog's request resets the system; 0: it is ignored"},
    {3, 2, "", RZ, ""},
    {4, 4, "CPU0RST", RW, "1: cpu0's system reset request resets the system; 0: ignored"},
    {5, 5, "CPU1RST", RW, "1: cpu1's system reset request resets the system; 0: ignored"},
    {6, 6, "CPU0LOCKUP", RW, "1: cpu0's lock-up resets the system; 0: ignored"},
    {7, 7, "CPU1LOCKUP", RW, "1: cpu1's lock-up resets the system; 0: ignored"},
    {31, 8, "", RZ, ""},
};
// The request sits at bit 9, like its syndrome bit. It is a held level and not a pulse, so
// software writes 0x200 to raise it and must write 0 to end it.
inline constexpr RegisterField kSwResetFields[] = {
    {8, 0, "", RZ, ""},
    {9, 9, "SWRESETREQ", WO, "1 requests a warm reset and holds the request until 0 is written"},
    {31, 10, "", RZ, ""},
};
// Only the low half holds data: after a write of 0x12345678 the register reads 0x5678.
inline constexpr RegisterField kRetentionFields[] = {
    {15, 0, "GRETREG", RW, "kept across warm resets; 0 after a power-on reset"},
    {31, 16, "", RZ, ""},
};
// The address has a granularity of 64 bytes because bits 5:0 read 0: a write of 0x1000007F reads
// back as 0x10000040.
inline constexpr RegisterField kInitialVectorTable0Fields[] = {
    {31, 6, "INITSVTOR0", RW, "cpu0's initial secure vector table address, bits 31:6 (sent to cpu0 on each write)"},
    {5, 0, "", RZ, ""},
};
inline constexpr RegisterField kInitialVectorTable1Fields[] = {
    {31, 6, "INITSVTOR1", RW, "cpu1's initial secure vector table address, bits 31:6 (sent to cpu1 on each write)"},
    {5, 0, "", RZ, ""},
};
// The reset value 0x2 holds cpu1 and lets cpu0 run. The text of bit 1 is longer because clearing
// it is only one of two conditions for cpu1 to start; the power policy unit is the other, and has
// to be dealt with first.
inline constexpr RegisterField kCpuWaitFields[] = {
    {0, 0, "CPU0WAIT", RW, "1: cpu0 is held (waits at boot); 0 releases it"},
    {1, 1, "CPU1WAIT", RW,
     "1: cpu1 is held (waits at boot); 0 ends this hold, but cpu1 also waits for its power policy unit "
     "hlx200.cpu1core_ppu, off after reset while tarnss_systemcontrol.cpu1wait is true (the default) and "
     "mapped at type 2 only: with the default cpu1 starts only at type 2 (6 written to that unit's PPU_PWPR, "
     "then 0 here), at types 1 and 3 only with cpu1wait false"},
    {31, 2, "", RZ, ""},
};
inline constexpr RegisterField kBusWaitFields[] = {{31, 0, "", RZ, ""}};
// The status bits repeat the enables 16 positions higher, so a write of 0x3 reads back as
// 0x00030003. They are read-only, and writing that value back leaves the enables as they were.
inline constexpr RegisterField kWicCtrlFields[] = {
    {0, 0, "CPU0WICEN", RW, "1: cpu0's wake-up interrupt controller is enabled"},
    {1, 1, "CPU1WICEN", RW, "1: cpu1's wake-up interrupt controller is enabled"},
    {15, 2, "", RZ, ""},
    {16, 16, "CPU0WICEN_STATUS", RO, "CPU0WICEN again"},
    {17, 17, "CPU1WICEN_STATUS", RO, "CPU1WICEN again"},
    {31, 18, "", RZ, ""},
};

// The power dependency matrix's registers: bit n names power domain n
// (0 sys, 1 cpu0core, 2 cpu1core, 3 to 6 sram0 to sram3, 12 the debug
// domain, 16 to 19 further domains) as one the register's domain depends on.
#define ZRK_DOMAIN(bit, name) {bit, bit, name, RW, "1: depends on the " name " power domain"},
// Supplies the whole upper half of a dependency register, with its own trailing comma, so a table
// that begins with it has to describe just bits 15:0.
#define ZRK_DOMAINS_16_19 {31, 20, "", RZ, ""}, {19, 16, "DOMAINS_16_19", RW, "1 in bit n: depends on domain n"},
// The read-only bits are 0x1000 for the debug domain and 0x7E for bits 6:1. With bit 0 set this
// gives the reset value 0x107F; clearing all writable bits leaves 0x107E.
inline constexpr RegisterField kDepSysFields[] = {
    ZRK_DOMAINS_16_19
    {15, 13, "", RZ, ""},
    {12, 12, "SB", RO, "reads 1: depends on the debug domain"},
    {11, 7, "", RZ, ""},
    {6, 1, "CPU_AND_SRAM", RO, "reads 0x3F: depends on cpu0core, cpu1core and sram0 to sram3"},
    ZRK_DOMAIN(0, "sys")
};
// Shared by both cores and by domains 16 to 19, whose registers have the same writable bits,
// 0x000F0001. A change here affects all six rows.
inline constexpr RegisterField kDepCoreFields[] = {ZRK_DOMAINS_16_19 {15, 1, "", RZ, ""}, ZRK_DOMAIN(0, "sys")};
// The argument own is the bit of the bank's own domain, n + 3. The two RZ ranges around it hide
// the bits of the other banks: for n = 2 and own = 5 they are 15:6 and 4:3.
#define ZRK_DEP_SRAM_FIELDS(n, own)                                                                       \
    inline constexpr RegisterField kDepSram##n##Fields[] = {                                              \
        ZRK_DOMAINS_16_19 {15, own + 1, "", RZ, ""}, ZRK_DOMAIN(own, "sram" #n) {own - 1, 3, "", RZ, ""}, \
        ZRK_DOMAIN(2, "cpu1core") ZRK_DOMAIN(1, "cpu0core") ZRK_DOMAIN(0, "sys")};
// Written out by hand because own would be 3 here, and the macro's lower filler would become the
// reversed range 2:3.
inline constexpr RegisterField kDepSram0Fields[] = {
    ZRK_DOMAINS_16_19 {15, 4, "", RZ, ""}, ZRK_DOMAIN(3, "sram0") ZRK_DOMAIN(2, "cpu1core")
    ZRK_DOMAIN(1, "cpu0core") ZRK_DOMAIN(0, "sys")};
// Yields writable bits 4, 2, 1 and 0 below the shared upper half, with fillers 15:5 and 3:3. The
// macro ends in a semicolon, so none follows the call.
ZRK_DEP_SRAM_FIELDS(1, 4)
ZRK_DEP_SRAM_FIELDS(2, 5)
ZRK_DEP_SRAM_FIELDS(3, 6)
inline constexpr RegisterField kDepStoresZeroFields[] = {{31, 0, "", RZ, ""}};
#undef ZRK_DOMAIN
#undef ZRK_DOMAINS_16_19
#undef ZRK_DEP_SRAM_FIELDS
// clang-format on

inline constexpr const char* kWindowRemark =
    "The power dependency matrix's register, forwarded at platform types 2 and 3; at type 1 it reads 0 and "
    "ignores writes.";

}  // namespace rows

// clang-format off
#define ZRK_ROW(offset, name, fields, reset, remark) \
    {offset, name, "", fieldsOf(rows::fields), reset, reset, ResetNote::Plain, remark}
// Takes two reset values: 0 for type 1, where the window is not forwarded, and resetFromType2 for
// types 2 and 3. The final false keeps the row out of the debug view.
#define ZRK_WINDOW_ROW(offset, name, fields, resetFromType2) \
    {offset, name, "", fieldsOf(rows::fields), 0, resetFromType2, ResetNote::Plain, rows::kWindowRemark, 4, -1, false}
// Rows stand in ascending offset order. In the window, domain n has its register at 0x200 + 4 * n:
// sram0 is domain 3 at 0x20C, the debug domain 12 at 0x230 and domain 16 at 0x240.
inline constexpr RegisterRow kSystemControlRegisterRows[] = {
    ZRK_ROW(SECDBGSTAT, "SECDBGSTAT", kSecDbgStatFields, 0, nullptr),
    ZRK_ROW(SECDBGSET, "SECDBGSET", kSecDbgSetFields, 0, "Each write sends all four debug enable outputs."),
    ZRK_ROW(SECDBGCLR, "SECDBGCLR", kSecDbgClrFields, 0, "Each write sends all four debug enable outputs."),
    ZRK_ROW(RESET_SYNDROME, "RESET_SYNDROME", kResetSyndromeFields, POWER_ON_SYNDROME,
            "Bits accumulate until written: a write stores bits 9:0 as written (writing 1 does not clear). A "
            "power-on reset sets it to 1."),
    ZRK_ROW(RESET_MASK, "RESET_MASK", kResetMaskFields, 0,
            "The secure and 32 kHz watchdogs, the external warm reset and SWRESET cannot be masked."),
    ZRK_ROW(SWRESET, "SWRESET", kSwResetFields, 0, nullptr),
    ZRK_ROW(GRETREG, "GRETREG", kRetentionFields, 0, nullptr),
    ZRK_ROW(INITSVRTOR0, "INITSVRTOR0", kInitialVectorTable0Fields, VECTOR_TABLE_RESET, nullptr),
    {INITSVRTOR1, "INITSVRTOR1", "", fieldsOf(rows::kInitialVectorTable1Fields), VECTOR_TABLE_RESET,
     VECTOR_TABLE_RESET, ResetNote::Plain, nullptr, 4, -1, false},
    {CPUWAIT, "CPUWAIT", "", fieldsOf(rows::kCpuWaitFields), CPUWAIT_BOARD, CPUWAIT_BOARD, ResetNote::Setting,
     "From the parameters cpu0wait (bit 0) and cpu1wait (bit 1) at start: 2 on the board, so cpu1 waits until "
     "bit 1 is cleared."},
    ZRK_ROW(BUSWAIT, "BUSWAIT", kBusWaitFields, 0, "Reads 0 and ignores writes."),
    ZRK_ROW(WICCTRL, "WICCTRL", kWicCtrlFields, 0, nullptr),
    ZRK_WINDOW_ROW(0x200, "DEP_SYS", kDepSysFields, 0x0000107F),
    ZRK_WINDOW_ROW(0x204, "DEP_CPU0CORE", kDepCoreFields, 0),
    ZRK_WINDOW_ROW(0x208, "DEP_CPU1CORE", kDepCoreFields, 0),
    ZRK_WINDOW_ROW(0x20C, "DEP_SRAM0", kDepSram0Fields, 0),
    ZRK_WINDOW_ROW(0x210, "DEP_SRAM1", kDepSram1Fields, 0),
    ZRK_WINDOW_ROW(0x214, "DEP_SRAM2", kDepSram2Fields, 0),
    ZRK_WINDOW_ROW(0x218, "DEP_SRAM3", kDepSram3Fields, 0),
    {0x230, "DEP_CC", "", fieldsOf(rows::kDepStoresZeroFields), 0, 0, ResetNote::Plain,
     "The power dependency matrix's register of the debug domain: it stores 0 whatever is written.", 4, -1, false},
    ZRK_WINDOW_ROW(0x240, "DEP_16", kDepCoreFields, 0),
    ZRK_WINDOW_ROW(0x244, "DEP_17", kDepCoreFields, 0),
    ZRK_WINDOW_ROW(0x248, "DEP_18", kDepCoreFields, 0),
    ZRK_WINDOW_ROW(0x24C, "DEP_19", kDepCoreFields, 0),
};
#undef ZRK_ROW
#undef ZRK_WINDOW_ROW
// clang-format on

inline constexpr RegisterTable kSystemControlRegisterTable = tableOf(kSystemControlRegisterRows);

}  // namespace loom::periph::system_control
