// The secure control block's two TQB2 maps (the board's security at
// platform type 0) as register rows: the secure map with its flash and SRAM
// gating sets, and the non-secure map. The rows are in the order of the
// block's debug view (CPUWAIT before SecErrState); securectrl_debug_view.h
// numbers them.
#pragma once

#include "framework/composite/register_rows.h"
#include "peripherals/common/identification.h"
#include "peripherals/common/register_row_bits.h"
#include "peripherals/securectrl/securectrl_registers.h"

namespace loom::periph::secctrl {

// The secure map's identification values are defined apart from the rows: no row in either table
// below refers to them, so changing them leaves the register tables and their checks as they are.
inline constexpr IdentificationValues kTqb2SecureIdentification{0x851, 0, 0x00, 0, DesignerLayout::Jep106};

namespace tqb2_rows {

// The access kinds are more than display text. The RW fields of a register are summed by
// readWriteBits in the checks at the end, so turning an RW field into RO or RZ, or the reverse,
// stops the build until the write mask agrees.
constexpr FieldAccess RW = FieldAccess::ReadWrite;
constexpr FieldAccess RO = FieldAccess::ReadOnly;
constexpr FieldAccess W1C = FieldAccess::WriteOneToClear;
constexpr FieldAccess RZ = FieldAccess::ReadsZero;

// clang-format off
inline constexpr RegisterField kCtrlFields[] = {
    {0, 0, "DBGEN", RO, "reads 1: invasive debug enabled (the dbgen line is set)"},
    {1, 1, "NIDEN", RO, "reads 1: non-invasive debug enabled (the niden line is set)"},
    {2, 2, "SPIDEN", RW, "1: secure invasive debug enabled (drives the spiden line)"},
    {3, 3, "SPNIDEN", RW, "1: secure non-invasive debug enabled (drives the spniden line)"},
    {15, 4, "", RW, "stored; no effect"},
    {16, 16, "NSDEFSLV", RW, "1: a refused access to a peripheral window, a region or a reserved range answers with an "
                            "error; 0: it reads 0 and writes are ignored (drives the nsdefslv line)"},
    {31, 17, "", RW, "stored; no effect"},
};
// The reserved range stands before bits 0 and 1 here, so the order of a field table need not
// follow the bit numbers. What the three entries do keep is that together they cover bits 31 to 0
// once, without overlap.
inline constexpr RegisterField kNscStatusFields[] = {
    {31, 2, "", RZ, ""},
    {0, 0, "NSC_CFG_0", RO, "the parameter NSC_CFG_0: 1 when 0x10000000 to 0x1FFFFFFF is non-secure-callable"},
    {1, 1, "NSC_CFG_1", RO, "the parameter NSC_CFG_1: 1 when 0x30000000 to 0x3FFFFFFF is non-secure-callable"},
};
// The two RW bits add up to 0x3, the value CPUWAIT_MASK must have for the last check of this
// header. A further hold bit would need both the mask and this table changed together.
inline constexpr RegisterField kCpuWaitFields[] = {
    {0, 0, "CPU0WAIT", RW, "1: cpu0 is held at boot (drives its wait line); 0 releases it"},
    {1, 1, "CPU1WAIT", RW,
     "1: cpu1 is held at boot; 0 ends this hold, but cpu1 also waits for its power policy unit "
     "hlx200.cpu1core_ppu, off after reset while tarnss_systemcontrol.cpu1wait is true (the default) and "
     "mapped at type 2 only: with the default cpu1 starts only at type 2 (6 written to that unit's PPU_PWPR, "
     "then 0 here), at types 0, 1 and 3 only with cpu1wait false"},
    {31, 2, "", RZ, ""},
};
// Writing 1 clears a bit and writing 0 keeps it: with 0x13 held (FLASH, SRAM and AHB), a write of
// 0x11 leaves 0x02, the SRAM bit. As these bits are W1C and not RW, the mask checks at the end do
// not include this register.
inline constexpr RegisterField kSecErrStateFields[] = {
    {0, 0, "FLASH", W1C, "set by a flash gating violation"},
    {1, 1, "SRAM", W1C, "set by an SRAM gating violation"},
    {3, 2, "", RZ, ""},
    {4, 4, "AHB", W1C, "set by a violation in the AHB window or an AHB region"},
    {5, 5, "APB", W1C, "set by a violation in the APB window"},
    {31, 6, "", RZ, ""},
};

// One bit per 4 KiB page of the AHB window (0x40010000 non-secure,
// 0x50010000 secure) and, in bits 16 and 17, per AHB region.
#define ZRK_TQB2_AHB_PAGES(PAGE, PAGE_DMA)                                  \
    PAGE(0, "GPIO0") PAGE(1, "GPIO1") PAGE(2, "GPIO2") PAGE(3, "GPIO3")    \
    {7, 4, "", RZ, ""},                                                   \
    PAGE_DMA(8, "dma0") PAGE_DMA(9, "dma1")                                \
    {14, 10, "", RZ, ""},                                                 \
    PAGE(15, "qwell_sysctrl")                                               \
    PAGE(16, "VGA_interface")
// Each expansion is one complete field entry with its trailing comma, which is why the page lists
// put entries side by side without separators. The name must be a string literal, since it is
// joined to the text around it: ZRK_SELECT(17, "smsc_91c111") becomes {17, 17, "smsc_91c111", RW,
// "1: smsc_91c111 is non-secure, ..."}.
#define ZRK_SELECT(bit, name) {bit, bit, name, RW, "1: " name " is non-secure, reached through its non-secure alias by " \
                                                   "secure and non-secure accesses; 0: secure, reached through its "      \
                                                   "secure alias by secure accesses only"},
// Used for bits 8 and 9 of the AHB select register only, where one bit decides two things: the
// alias of the DMA's register page and the security of the accesses the DMA itself makes.
#define ZRK_SELECT_DMA(bit, name) {bit, bit, name, RW, "as for a page (" name "'s registers); also the security of DMA " \
                                                       "master " name " (1 non-secure), a line the board leaves unconnected"},
// Serves the AHB and the APB access controls of the secure map. The bit only widens access to
// unprivileged code; it has no say over which alias a page answers on, which is the select
// registers' part.
#define ZRK_SECURE_ACCESS(bit, name) {bit, bit, name, RW, "1: secure unprivileged accesses may reach " name "; 0: " \
                                                          "privileged secure accesses only"},
// The counterpart for the non-secure map. The name comes last in its first literal, so the text
// after it starts a new literal with the semicolon.
#define ZRK_NON_SECURE_ACCESS(bit, name) {bit, bit, name, RW, "1: non-secure unprivileged accesses may reach " name \
                                                              "; 0: privileged non-secure accesses only"},

// The shared page list ends at bit 16, so each table that uses it must describe the rest of the
// word itself. This one adds bit 17 and reserves from 18 up, which gives the RW bits 0 to 3, 8, 9
// and 15 to 17, or 0x0003830F.
inline constexpr RegisterField kAhbSelCtrl0Fields[] = {
    ZRK_TQB2_AHB_PAGES(ZRK_SELECT, ZRK_SELECT_DMA)
    ZRK_SELECT(17, "smsc_91c111")
    {31, 18, "", RZ, ""},
};
// The same macro is passed for ordinary and DMA pages, because an access control bit of a DMA page
// has no second effect on the DMA's own security. Bit 17 is reserved here, unlike in the select
// register, so the RW bits come to 0x0001830F.
inline constexpr RegisterField kAhbSApCtrl0Fields[] = {
    ZRK_TQB2_AHB_PAGES(ZRK_SECURE_ACCESS, ZRK_SECURE_ACCESS)
    {31, 17, "", RZ, ""},
};
// Bit for bit the layout of the secure access control, with only the texts differing; both are
// checked against AHB_ACCESS_MASK, so a page added to the shared list changes the two together.
inline constexpr RegisterField kAhbNsApCtrl0Fields[] = {
    ZRK_TQB2_AHB_PAGES(ZRK_NON_SECURE_ACCESS, ZRK_NON_SECURE_ACCESS)
    {31, 17, "", RZ, ""},
};

// One bit per 4 KiB page of the APB window (0x40020000 non-secure,
// 0x50020000 secure); the block keeps bits 16 to 20, 24 and 31 too.
#define ZRK_TQB2_APB_PAGES(PAGE)                                                                    \
    {0, 0, "", RW, "page 0: no peripheral"},                                                      \
    PAGE(1, "bs223_ssp_tqb2") PAGE(2, "touchscreen_interface")                                     \
    {3, 3, "", RZ, ""},                                                                           \
    PAGE(4, "tqb2_audio (0x50024000)") PAGE(5, "tqb2_uvo_dmac (0x50025000)")                       \
    PAGE(6, "tqb2_uvo_dmac (0x50026000)")                                                          \
    {7, 7, "", RZ, ""},                                                                           \
    PAGE(8, "fpga_sysctrl")                                                                        \
    {15, 9, "", RZ, ""},                                                                          \
    {20, 16, "", RW, "stored; no effect"},                                                        \
    {23, 21, "", RZ, ""},                                                                         \
    {24, 24, "", RW, "stored; no effect"},                                                        \
    {30, 25, "", RZ, ""},                                                                         \
    {31, 31, "", RW, "stored; no effect"},

// The RW bits are 0 to 2, 4 to 6, 8, 16 to 20, 24 and 31, or 0x811F0177. The entries without a
// name count as well: page 0 and the stored bits have no effect, but they read back what was
// written.
inline constexpr RegisterField kApbSelCtrl0Fields[] = {ZRK_TQB2_APB_PAGES(ZRK_SELECT)};
// Built from the same list as the select register, so the two have one mask. Page 3 is reserved in
// both, while the non-secure access control below has a writable bit 3.
inline constexpr RegisterField kApbSApCtrl0Fields[] = {ZRK_TQB2_APB_PAGES(ZRK_SECURE_ACCESS)};
// Masked like the AHB access controls: its bits are APB pages all the same.
inline constexpr RegisterField kApbNsApCtrl0Fields[] = {
    {0, 0, "", RW, "page 0: no peripheral"},
    ZRK_NON_SECURE_ACCESS(1, "bs223_ssp_tqb2")
    ZRK_NON_SECURE_ACCESS(2, "touchscreen_interface")
    ZRK_NON_SECURE_ACCESS(3, "tqb2_audio (0x50023000)")
    {7, 4, "", RZ, ""},
    ZRK_NON_SECURE_ACCESS(8, "fpga_sysctrl")
    {9, 9, "", RW, "page 9: no peripheral"},
    {14, 10, "", RZ, ""},
    ZRK_NON_SECURE_ACCESS(15, "VGA_interface leds")
    {16, 16, "", RW, "stored; no effect"},
    {31, 17, "", RZ, ""},
};
#undef ZRK_TQB2_AHB_PAGES
#undef ZRK_TQB2_APB_PAGES
#undef ZRK_SELECT
#undef ZRK_SELECT_DMA
#undef ZRK_SECURE_ACCESS
#undef ZRK_NON_SECURE_ACCESS

// One field over the whole word, shared by every reserved row, so those offsets are still listed
// but contribute no writable bit.
inline constexpr RegisterField kReservedFields[] = {{31, 0, "", RZ, ""}};

// Flash and SRAM gating: each memory's 4 MiB window in blocks of 2^(BLK_CFG
// + 5) bytes, 32 to a look-up table word.
inline constexpr RegisterField kGatingCtrlFields[] = {
    {0, 0, "LUT_EN", RW, "1: the look-up table (BLK_LUT) decides which blocks are non-secure"},
    {1, 1, "WMK_EN", RW, "1: only offsets from WMK_RBAR to WMK_RLAR can be non-secure"},
    {2, 2, "WMK_SUPPORTED", RO, "1: the watermark is supported (a parameter; true on the board)"},
    {3, 3, "", RZ, ""},
    {4, 4, "ERR_RESP", RW, "1: a refused non-secure access answers with an error; 0: it reads 0 and writes are "
                           "ignored (a refused secure access always answers with an error)"},
    {5, 5, "WRITE_LOCK", RW, "1: every write to the memory is refused"},
    {31, 6, "", RZ, ""},
};
// The register holds a byte offset whose low five bits are dropped, so a write of 0x1234 reads
// back as 0x1220. The RW bits 23 to 5 give 0x00FFFFE0, checked at the end against X_WMK_RBAR_MASK.
inline constexpr RegisterField kWatermarkBaseFields[] = {
    {31, 24, "", RZ, ""},
    {23, 5, "BASE", RW, "the lowest offset of the non-secure range within the memory's 4 MiB, in 32-byte units"},
    {4, 0, "", RZ, ""},
};
// The low bits read as ones so that the value is the last byte included. A write of 0x1220 reads
// back as 0x123F, and with a base of 0x1220 the range is then a single 32-byte unit, 0x1220 to
// 0x123F.
inline constexpr RegisterField kWatermarkLimitFields[] = {
    {31, 5, "LIMIT", RW, "the highest offset of the non-secure range (inclusive), in 32-byte units"},
    {4, 0, "", RO, "0x1F once the register is written (0x1E after reset)"},
};
// With 256-byte blocks, 4 MiB holds 16384 blocks; at 32 blocks to a word that is 512 words, so the
// last index is 511. Larger blocks give a smaller value.
inline constexpr RegisterField kBlockMaxFields[] = {
    {31, 0, "BLK_MAX", RO, "the index of the last look-up table word (511 with 256-byte blocks)"},
};
// The block size in bytes is a power of two: 3 gives 2^8, or 256. It comes from a parameter and is
// read-only, so software has to derive its block numbers from it.
inline constexpr RegisterField kBlockCfgFields[] = {
    {31, 0, "BLK_CFG", RO, "the block size, 2^(BLK_CFG + 5) bytes (a parameter; 3 for 256 bytes on the board)"},
};
// Nine bits hold 0 to 511, just the range of table words there is with 256-byte blocks.
inline constexpr RegisterField kBlockIndexFields[] = {
    {31, 9, "", RZ, ""},
    {8, 0, "BLK_IDX", RW, "the look-up table word BLK_LUT reads and writes, 0 to BLK_MAX; a larger value is ignored"},
};
// Example with 256-byte blocks: offset 0x12345 lies in block 0x123, which is 291. As 9 x 32 is
// 288, its bit is bit 3 of word 9, so BLK_IDX must be 9 before this register is accessed.
inline constexpr RegisterField kBlockLutFields[] = {
    {31, 0, "LUT", RW, "look-up table word BLK_IDX: bit b is block 32 x BLK_IDX + b, 1 non-secure, 0 secure"},
};

// The name serves as the title too. The field table is qualified with tqb2_rows because both row
// macros are expanded after that namespace has closed.
#define ZRK_RESERVED_ROW(offset, name) {offset, name, name, fieldsOf(tqb2_rows::kReservedFields)},
// Makes the seven rows of one memory, each at the set's base offset plus a common X_ offset, so
// flash and SRAM cannot drift apart. The reset value 0x4 of the control row is WMK_SUPPORTED, bit
// 2. That value, 511 and 3 hold for the board's parameters; a block with other parameters shows
// other values.
#define ZRK_GATING_ROWS(set, NAME, Title)                                                                           \
    {set + X_CTRL, NAME "_CTRL", Title " Gating Control register", fieldsOf(tqb2_rows::kGatingCtrlFields), 0x4, 0x4},          \
    {set + X_WMK_RBAR, NAME "_WMK_RBAR", Title " Non-Secure region watermark Base", fieldsOf(tqb2_rows::kWatermarkBaseFields)}, \
    {set + X_WMK_RLAR, NAME "_WMK_RLAR", Title " Non-Secure region watermark Limit",                                 \
     fieldsOf(tqb2_rows::kWatermarkLimitFields), X_WMK_RLAR_RESET, X_WMK_RLAR_RESET},                                          \
    {set + X_BLK_MAX, NAME "_BLK_MAX", Title " Maximum value of block based index register",                        \
     fieldsOf(tqb2_rows::kBlockMaxFields), 511, 511},                                                                          \
    {set + X_BLK_CFG, NAME "_BLK_CFG", Title " Block size Configuration Register", fieldsOf(tqb2_rows::kBlockCfgFields), 3, 3}, \
    {set + X_BLK_IDX, NAME "_BLK_IDX", Title " Block Index value for accessing block basesd look up table",          \
     fieldsOf(tqb2_rows::kBlockIndexFields)},                                                                                  \
    {set + X_BLK_LUT, NAME "_BLK_LUT", Title " Block based gating Look Up Table", fieldsOf(tqb2_rows::kBlockLutFields), 0, 0,   \
     ResetNote::Plain, "A reset leaves the table's words as they were (all 0 when the board starts)."},
// clang-format on

}  // namespace tqb2_rows

// clang-format off
inline constexpr RegisterRow kTqb2SecureRegisterRows[] = {
    {CTRL, "CTRL", "Debug Authentication and Default Slave Control", fieldsOf(tqb2_rows::kCtrlFields), CTRL_RESET,
     CTRL_RESET, ResetNote::Plain, "A write stores every bit and sets bits 0 and 1."},
    {NSC_STATUS, "NSC_STATUS", "", fieldsOf(tqb2_rows::kNscStatusFields), 0, 0, ResetNote::Setting,
     "Shows the two non-secure-callable parameters (false on the board); writes are ignored.", 4, -1, false},
    {CPUWAIT, "CPUWAIT", "Cpu Wait Control", fieldsOf(tqb2_rows::kCpuWaitFields), CPUWAIT_RESET, CPUWAIT_RESET},
    {SEC_ERR_STATE, "SecErrState", "Secure Error (SecureErrorIRQ) status", fieldsOf(tqb2_rows::kSecErrStateFields),
     0, 0, ResetNote::Plain, "Each violation that sets a bit also pulses the secure error line."},
    {AHBSELCTRL0, "AHBSELCTRL0", "AHBSELCTRL0", fieldsOf(tqb2_rows::kAhbSelCtrl0Fields)},
    ZRK_RESERVED_ROW(0x024, "AHBSELCTRL1") ZRK_RESERVED_ROW(0x028, "AHBSELCTRL2") ZRK_RESERVED_ROW(0x02C, "AHBSELCTRL3")
    {APBSELCTRL0, "APBSELCTRL0", "APBSELCTRL0", fieldsOf(tqb2_rows::kApbSelCtrl0Fields)},
    ZRK_RESERVED_ROW(0x034, "APBSELCTRL1") ZRK_RESERVED_ROW(0x038, "APBSELCTRL2") ZRK_RESERVED_ROW(0x03C, "APBSELCTRL3")
    {AHBSAPCTRL0, "AHBSAPCTRL0", "AHBSAPCTRL0", fieldsOf(tqb2_rows::kAhbSApCtrl0Fields)},
    ZRK_RESERVED_ROW(0x044, "AHBSAPCTRL1") ZRK_RESERVED_ROW(0x048, "AHBSAPCTRL2") ZRK_RESERVED_ROW(0x04C, "AHBSAPCTRL3")
    {APBSAPCTRL0, "APBSAPCTRL0", "APBSAPCTRL0", fieldsOf(tqb2_rows::kApbSApCtrl0Fields)},
    ZRK_RESERVED_ROW(0x054, "APBSAPCTRL1") ZRK_RESERVED_ROW(0x058, "APBSAPCTRL2") ZRK_RESERVED_ROW(0x05C, "APBSAPCTRL3")
    ZRK_GATING_ROWS(FLASH_SET, "FLASH", "Flash")
    ZRK_GATING_ROWS(SRAM_SET, "SRAM", "SRAM")
};

// Through this map software can change only what non-secure unprivileged code may reach. The
// selection of security, the CPU holds, the error status and the gating have rows in the secure
// map alone.
inline constexpr RegisterRow kTqb2NonSecureRegisterRows[] = {
    {AHBNSAPCTRL0, "AHBNSAPCTRL0", "AHBNSAPCTRL0", fieldsOf(tqb2_rows::kAhbNsApCtrl0Fields)},
    {APBNSAPCTRL0, "APBNSAPCTRL0", "APBNSAPCTRL0", fieldsOf(tqb2_rows::kApbNsApCtrl0Fields), 0, 0, ResetNote::Plain,
     "Its writes keep the bits the AHB access controls keep (mask 0x0001830F), unlike APBSAPCTRL0's."},
};
// clang-format on
#undef ZRK_RESERVED_ROW
#undef ZRK_GATING_ROWS

// The tables are constexpr so that the checks below can look up a register by its offset during
// compilation.
inline constexpr RegisterTable kTqb2SecureRegisterTable = tableOf(kTqb2SecureRegisterRows);
inline constexpr RegisterTable kTqb2NonSecureRegisterTable = tableOf(kTqb2NonSecureRegisterRows);

// The rows keep what the maps' writes keep.
static_assert(readWriteBits(kTqb2SecureRegisterTable, AHBSELCTRL0) == AHBSELCTRL0_MASK);
// Both sides are 0x811F0177, including the bits that are stored without effect.
static_assert(readWriteBits(kTqb2SecureRegisterTable, APBSELCTRL0) == APB_CONTROL_MASK);
// Without bit 17 the value is 0x0001830F, not the select register's 0x0003830F.
static_assert(readWriteBits(kTqb2SecureRegisterTable, AHBSAPCTRL0) == AHB_ACCESS_MASK);
static_assert(readWriteBits(kTqb2SecureRegisterTable, APBSAPCTRL0) == APB_CONTROL_MASK);
static_assert(readWriteBits(kTqb2NonSecureRegisterTable, AHBNSAPCTRL0) == AHB_ACCESS_MASK);
// The AHB mask is intended here. APB_CONTROL_MASK would fail, since it lacks bits 3, 9 and 15,
// which this register keeps, and has bits such as 4 to 6, which it does not.
static_assert(readWriteBits(kTqb2NonSecureRegisterTable, APBNSAPCTRL0) == AHB_ACCESS_MASK);
// LUT_EN, WMK_EN, ERR_RESP and WRITE_LOCK are bits 0, 1, 4 and 5, or 0x33. Checking the flash set
// is enough, because the SRAM rows come from the same macro.
static_assert(readWriteBits(kTqb2SecureRegisterTable, FLASH_SET + X_CTRL) == X_CTRL_MASK);
// For the same reason the watermark base is checked on the SRAM set alone.
static_assert(readWriteBits(kTqb2SecureRegisterTable, SRAM_SET + X_WMK_RBAR) == X_WMK_RBAR_MASK);
static_assert(readWriteBits(kTqb2SecureRegisterTable, CPUWAIT) == CPUWAIT_MASK);

}  // namespace loom::periph::secctrl
