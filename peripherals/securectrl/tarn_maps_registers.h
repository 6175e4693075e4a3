// The secure control block's two Tarn maps (the processor subsystem's
// security at platform types 1 to 3) as register rows, in the block's debug
// view order: the secure map and the non-secure map. Each per-peripheral or
// per-master bit is a field named after what it controls on the board.
#pragma once

#include "framework/composite/register_rows.h"
#include "peripherals/common/identification.h"
#include "peripherals/common/register_row_bits.h"
#include "peripherals/securectrl/securectrl_registers.h"

namespace loom::periph::secctrl {

// Feeds the identification rows at offsets 0xFD0 to 0xFFC of the secure map. The non-secure map
// has its own set below, which differs in the first two values, so the two maps can be told apart
// by reading them.
inline constexpr IdentificationValues kTarnSecureIdentification{0x852, 2, 0x00, 0, DesignerLayout::Jep106};
inline constexpr IdentificationValues kTarnNonSecureIdentification{0x853, 0, 0x00, 0, DesignerLayout::Jep106};

namespace tarn_rows {

// The access of a field is more than display text: the assertions at the end add up the bits
// marked RW and compare them with the masks of securectrl_registers.h. Turning an RW field into
// RZ, or the reverse, has to go together with its mask.
constexpr FieldAccess RW = FieldAccess::ReadWrite;
constexpr FieldAccess RO = FieldAccess::ReadOnly;
constexpr FieldAccess WO = FieldAccess::WriteOnly;
constexpr FieldAccess RZ = FieldAccess::ReadsZero;

// clang-format off
#define ZRK_NON_SECURE(bit, name) {bit, bit, name, RW, "1: " name " is non-secure; 0: secure"},
// Each of these field macros ends with its own comma, so a port list strings them together without
// separators. The name has to be a string literal, because it is joined with the text around it.
#define ZRK_SECURE_UNPRIVILEGED(bit, name) {bit, bit, name, RW, "1: secure unprivileged accesses may reach " name \
                                                                " while it is secure; 0: privileged only"},
#define ZRK_NON_SECURE_UNPRIVILEGED(bit, name) {bit, bit, name, RW, "1: non-secure unprivileged accesses may reach " \
                                                                    name " while it is non-secure; 0: privileged only"},
// Marked RW although nothing is connected, because the word still keeps these bits. In the AHB
// expansion 0 list the named ports give 0x001F and this field for 15 to 5 gives 0xFFE0, together
// the 0xFFFF of EXPANSION_MASK.
#define ZRK_UNUSED_PORTS(msb, lsb) {msb, lsb, "", RW, "stored; no peripheral on these ports"},
// Closes each 32-bit expansion word, whose ports take up bits 0 to 15 only.
#define ZRK_UPPER_HALF_ZERO {31, 16, "", RZ, ""},

// The ports of the peripheral protection controllers, by the word that
// configures them.
#define ZRK_AHB_EXP0_PORTS(PORT)                                                                     \
    PORT(0, "VGA_interface") PORT(1, "GPIO0") PORT(2, "GPIO1") PORT(3, "GPIO2") PORT(4, "GPIO3") \
    ZRK_UNUSED_PORTS(15, 5)
// The port numbers here are independent of the interrupt and NSMSCEXP numbering, where the same
// DMA controllers start at bit 16.
#define ZRK_AHB_EXP1_PORTS(PORT) PORT(0, "dma0") PORT(1, "dma1") PORT(2, "dma2") ZRK_UNUSED_PORTS(15, 3)
// Ignores PORT but still takes it, so that it can be handed to ZRK_EXPANSION_FIELDS like the real
// port lists. All sixteen bits form one stored field.
#define ZRK_NO_CONTROLLER(PORT) {15, 0, "", RW, "stored; no protection controller on the board"},
#define ZRK_APB_EXP0_PORTS(PORT) \
    PORT(0, "mpc_tarnss_ssram1") PORT(1, "mpc_tarnss_ssram2") PORT(2, "mpc_tarnss_ssram3") ZRK_UNUSED_PORTS(15, 3)
// Bit 12 is a single port shared by eight peripherals, so they cannot be given different security
// or privilege rules. Bits 3, 4 and 15 have no peripheral but are kept on a write.
#define ZRK_APB_EXP1_PORTS(PORT)                                                                          \
    PORT(0, "stub_spi0") PORT(1, "bs223_ssp_tqb2") PORT(2, "stub_spi2") ZRK_UNUSED_PORTS(4, 3)          \
    PORT(5, "UART0") PORT(6, "UART1") PORT(7, "UART2") PORT(8, "stub0") PORT(9, "stub1")                \
    PORT(10, "touchscreen_interface") PORT(11, "stub_i2c1") PORT(12, "kpx_vsi0 to kpx_vsi7")            \
    PORT(13, "kpx_vio") PORT(14, "kpx_vsocket") ZRK_UNUSED_PORTS(15, 15)
#define ZRK_APB_EXP2_PORTS(PORT) \
    PORT(0, "VGA_interface leds") PORT(1, "stub_i2s") PORT(2, "fpga_sysctrl") ZRK_UNUSED_PORTS(15, 3)
// Unlike the expansion words, the unnamed bits here read zero instead of being stored, so the word
// keeps 0x7, which is APBNSPPC0_MASK. The list describes all 32 bits itself and must not be
// followed by ZRK_UPPER_HALF_ZERO.
#define ZRK_APB0_PORTS(PORT) PORT(0, "timer0") PORT(1, "timer1") PORT(2, "qwell_dualtimer") {31, 3, "", RZ, ""},
#define ZRK_APB1_PORTS(PORT) PORT(0, "s32k_timer") {31, 1, "", RZ, ""},

// One field list per controller and kind of word.
#define ZRK_EXPANSION_FIELDS(Name, PORTS)                                                                  \
    inline constexpr RegisterField kNs##Name##Fields[] = {PORTS(ZRK_NON_SECURE) ZRK_UPPER_HALF_ZERO};    \
    inline constexpr RegisterField kSp##Name##Fields[] = {PORTS(ZRK_SECURE_UNPRIVILEGED) ZRK_UPPER_HALF_ZERO}; \
    inline constexpr RegisterField kNsp##Name##Fields[] = {PORTS(ZRK_NON_SECURE_UNPRIVILEGED) ZRK_UPPER_HALF_ZERO};
// The port list is passed by its bare name and is expanded only where the macro calls it, once for
// each kind of word. This line yields kNsAhbExp0Fields, kSpAhbExp0Fields and kNspAhbExp0Fields,
// all with the same port numbers. The row macros further down build these names again from the
// same pieces, so a renamed controller has to be renamed there too.
ZRK_EXPANSION_FIELDS(AhbExp0, ZRK_AHB_EXP0_PORTS)
ZRK_EXPANSION_FIELDS(AhbExp1, ZRK_AHB_EXP1_PORTS)
ZRK_EXPANSION_FIELDS(NoController, ZRK_NO_CONTROLLER)
ZRK_EXPANSION_FIELDS(ApbExp0, ZRK_APB_EXP0_PORTS)
ZRK_EXPANSION_FIELDS(ApbExp1, ZRK_APB_EXP1_PORTS)
ZRK_EXPANSION_FIELDS(ApbExp2, ZRK_APB_EXP2_PORTS)
inline constexpr RegisterField kNsApb0Fields[] = {ZRK_APB0_PORTS(ZRK_NON_SECURE)};
// Written out without ZRK_EXPANSION_FIELDS, which would append a second description of bits 31 to
// 16.
inline constexpr RegisterField kSpApb0Fields[] = {ZRK_APB0_PORTS(ZRK_SECURE_UNPRIVILEGED)};
inline constexpr RegisterField kNspApb0Fields[] = {ZRK_APB0_PORTS(ZRK_NON_SECURE_UNPRIVILEGED)};
// The same three kinds of word for the second subsystem controller, which has one port: only bit 0
// is kept.
inline constexpr RegisterField kNsApb1Fields[] = {ZRK_APB1_PORTS(ZRK_NON_SECURE)};
inline constexpr RegisterField kSpApb1Fields[] = {ZRK_APB1_PORTS(ZRK_SECURE_UNPRIVILEGED)};
inline constexpr RegisterField kNspApb1Fields[] = {ZRK_APB1_PORTS(ZRK_NON_SECURE_UNPRIVILEGED)};
#undef ZRK_EXPANSION_FIELDS
#undef ZRK_AHB_EXP0_PORTS
#undef ZRK_AHB_EXP1_PORTS
#undef ZRK_NO_CONTROLLER
#undef ZRK_APB_EXP0_PORTS
#undef ZRK_APB_EXP1_PORTS
#undef ZRK_APB_EXP2_PORTS
#undef ZRK_APB0_PORTS
#undef ZRK_APB1_PORTS
#undef ZRK_NON_SECURE
#undef ZRK_SECURE_UNPRIVILEGED
#undef ZRK_NON_SECURE_UNPRIVILEGED
#undef ZRK_UNUSED_PORTS

// The interrupt inputs, by what drives them on the board.
#define ZRK_MPC_INPUTS(INPUT)                                                                       \
    INPUT(0, "mpc_tarnss_internal_sram0") INPUT(1, "mpc_tarnss_internal_sram1")                    \
    INPUT(2, "mpc_tarnss_internal_sram2") INPUT(3, "mpc_tarnss_internal_sram3") {15, 4, "", RZ, ""}, \
    INPUT(16, "mpc_tarnss_ssram1") INPUT(17, "mpc_tarnss_ssram2") INPUT(18, "mpc_tarnss_ssram3")    \
    {30, 19, "", RZ, ""}, INPUT(31, "GPIO_connection_test")
// One list numbers the inputs for the status, clear and enable words, so the three cannot drift
// apart. INPUT takes a bit and a name; SPARE takes a top and a bottom bit, for inputs that the
// enable word keeps although nothing drives them. The remaining gaps read zero in all three words.
#define ZRK_PPC_INPUTS(INPUT, SPARE)                                                                  \
    INPUT(0, "apb_ppc_tarnss_subsystem0") INPUT(1, "apb_ppc_tarnss_subsystem1") {3, 2, "", RZ, ""}, \
    INPUT(4, "apb_ppc_tarnss_expansion0") INPUT(5, "apb_ppc_tarnss_expansion1")                     \
    INPUT(6, "apb_ppc_tarnss_expansion2") SPARE(7, 7) {19, 8, "", RZ, ""},                          \
    INPUT(20, "ahb_ppc_tarnss_expansion0") INPUT(21, "ahb_ppc_tarnss_expansion1") SPARE(22, 22)     \
    INPUT(23, "GPIO_connection_test") {31, 24, "", RZ, ""},
// The inputs start at bit 16, in step with MSC_FIRST_RECORDED: msc_in[2], for example, is recorded
// in bit 18. Bits 30 to 20 are one spare field.
#define ZRK_MSC_INPUTS(INPUT, SPARE)                                                                  \
    {15, 0, "", RZ, ""}, INPUT(16, "dma0_securitymodifier") INPUT(17, "dma1_securitymodifier")      \
    INPUT(18, "dma2_securitymodifier") INPUT(19, "dma3_securitymodifier") SPARE(30, 20)             \
    INPUT(31, "GPIO_connection_test")
#define ZRK_STATUS(bit, name) {bit, bit, name, RO, "1: " name "'s interrupt is recorded"},
// Fills the SPARE place of a status word: with no source there is nothing to record, so the bits
// read zero. It takes the same two arguments as the clear and enable variants, which lets the
// input lists use any of the three.
#define ZRK_NO_SOURCE(msb, lsb) {msb, lsb, "", RZ, ""},
#define ZRK_CLEAR(bit, name) {bit, bit, name, WO, "1 clears " name "'s recorded interrupt"},
#define ZRK_SPARE_CLEAR(msb, lsb) {msb, lsb, "", WO, "no input on the board"},
#define ZRK_ENABLE(bit, name) {bit, bit, name, RW, "1: " name "'s interrupt is recorded and raises the combined " \
                                                   "line; 0: it is dropped, even when enabled later"},
// Has to stay RW: bits 7 and 22 of SECPPCINTEN come from here, and without them the enable fields
// would no longer add up to SECPPCINT_MASK.
#define ZRK_SPARE_ENABLE(msb, lsb) {msb, lsb, "", RW, "stored; no input on the board"},

// The MPC inputs have a status word only, with no clear or enable register in this map, which is
// why their list takes no SPARE macro.
inline constexpr RegisterField kMpcStatusFields[] = {ZRK_MPC_INPUTS(ZRK_STATUS)};
inline constexpr RegisterField kPpcStatusFields[] = {ZRK_PPC_INPUTS(ZRK_STATUS, ZRK_NO_SOURCE)};
inline constexpr RegisterField kPpcClearFields[] = {ZRK_PPC_INPUTS(ZRK_CLEAR, ZRK_SPARE_CLEAR)};
// The stored bits are 0, 1 and 4 to 7 (0xF3) plus 20 to 23 (0x00F00000), together 0x00F000F3.
inline constexpr RegisterField kPpcEnableFields[] = {ZRK_PPC_INPUTS(ZRK_ENABLE, ZRK_SPARE_ENABLE)};
inline constexpr RegisterField kMscStatusFields[] = {ZRK_MSC_INPUTS(ZRK_STATUS, ZRK_NO_SOURCE)};
inline constexpr RegisterField kMscClearFields[] = {ZRK_MSC_INPUTS(ZRK_CLEAR, ZRK_SPARE_CLEAR)};
inline constexpr RegisterField kMscEnableFields[] = {ZRK_MSC_INPUTS(ZRK_ENABLE, ZRK_SPARE_ENABLE)};
#undef ZRK_MPC_INPUTS
#undef ZRK_PPC_INPUTS
#undef ZRK_MSC_INPUTS
#undef ZRK_STATUS
#undef ZRK_NO_SOURCE
#undef ZRK_CLEAR
#undef ZRK_SPARE_CLEAR
#undef ZRK_ENABLE
#undef ZRK_SPARE_ENABLE

inline constexpr RegisterField kSecRespCfgFields[] = {
    {0, 0, "SECRESPCFG", RW, "1: an access refused by the protection controllers or the block's filter answers with "
                             "an error; 0: it reads 0 and writes are ignored"},
    {31, 1, "", RZ, ""},
};
// Bit n stands for attribution region 2n + 1: bit 0 for region 1 at 0x10000000 and bit 1 for
// region 3 at 0x30000000, as NSC_REGION0 and NSC_REGION1 state.
inline constexpr RegisterField kNscCfgFields[] = {
    {0, 0, "CODENSC0", RW, "1: 0x10000000 to 0x1FFFFFFF is non-secure-callable (written to the attribution unit)"},
    {1, 1, "CODENSC1", RW, "1: 0x30000000 to 0x3FFFFFFF is non-secure-callable"},
    {31, 2, "", RZ, ""},
};
inline constexpr RegisterField kBridgeStatusFields[] = {{31, 0, "", RZ, ""}};
inline constexpr RegisterField kBridgeClearFields[] = {
    {31, 16, "", WO, "1 re-drives the combined bridge line (always clear)"},
    {15, 0, "", RZ, ""},
};
// Software can read back what it wrote here, although the status word above stays 0 whatever is
// enabled.
inline constexpr RegisterField kBridgeEnableFields[] = {
    {31, 16, "", RW, "stored: enables bridge input n (no bridge interrupt is recorded)"},
    {15, 0, "", RZ, ""},
};
// Shared by the three subsystem AHB words: the non-secure and secure unprivileged ones of the
// secure map and the unprivileged one of the non-secure map.
inline constexpr RegisterField kStoresZeroFields[] = {{31, 0, "", RZ, ""}};
// The polarity matches the peripheral words, 1 meaning non-secure, but these bits set the security
// of a master's own accesses rather than who may reach a port. The bits without a master are RW so
// that the whole upper half is kept.
inline constexpr RegisterField kNsMscExpFields[] = {
    {15, 0, "", RZ, ""},
    {16, 16, "dma0", RW, "1: dma0's accesses are non-secure; 0: secure"},
    {17, 17, "dma1", RW, "1: dma1's accesses are non-secure; 0: secure"},
    {18, 18, "dma2", RW, "1: dma2's accesses are non-secure; 0: secure"},
    {19, 19, "dma3", RW, "1: dma3's accesses are non-secure; 0: secure"},
    {31, 20, "", RW, "stored; no master"},
};
// clang-format on

inline constexpr const char* kExpansionRemark =
    "Bits its disable parameter (AHBPPCEXP_DISn or APBPPCEXP_DISn, 0 on the board) sets are dropped.";
// In bits, the controller gets this word AND NOT the non-secure word: with 0110 here and 0011
// there it takes 0100.
inline constexpr const char* kSecureUnprivilegedRemark =
    "The controller takes this word without the ports its non-secure word marks non-secure; the last write "
    "to "
    "this word or to the non-secure map's matching word decides what it takes.";
// In bits, the controller gets this word AND the non-secure word: with 0110 here and 0011 there it
// takes 0010. This result and the secure one never share a bit, yet a later write replaces the
// earlier result instead of adding to it.
inline constexpr const char* kNonSecureUnprivilegedRemark =
    "The controller takes this word limited to the ports its non-secure word (secure map) marks non-secure; "
    "the "
    "last write to this word or to the secure map's matching word decides what it takes.";
// The remark goes on the three status rows, MPC, PPC and MSC. A record can therefore disappear
// without a write to a clear register, once the source lowers its line.
inline constexpr const char* kRecordFollowsLineRemark =
    "A record follows its input's line, the GPIO_connection_test fixture's pin as much as a controller's "
    "line: it is set when the line rises (where the input is enabled) and cleared when the line falls.";
inline constexpr const char* kNoAhbControllerRemark =
    "The subsystem has no AHB peripheral protection controller of its own: the register stores 0 whatever is "
    "written.";

}  // namespace tarn_rows

// clang-format off
#define ZRK_ROW(offset, name, title, fields) {offset, name, title, fieldsOf(tarn_rows::fields)}
// The remark is the last member of the row, so the members before it have to be spelled out. Field
// lists are given by bare name and looked up in tarn_rows, since the rows stand outside that
// namespace; remarks are passed fully qualified.
#define ZRK_REMARK_ROW(offset, name, title, fields, remark) \
    {offset, name, title, fieldsOf(tarn_rows::fields), 0, 0, ResetNote::Plain, remark}
// Makes four rows for consecutive words. Kind is Ns, Sp or Nsp and is pasted into the field list's
// name: with first 0x060, Name "AHBNSPPCEXP" and Ns, the third row is AHBNSPPCEXP2 at 0x068 with
// kNsNoControllerFields. There is no comma after the last row, so the caller writes it.
#define ZRK_EXPANSION_ROWS(first, Name, Title, Kind, remark)                                                    \
    ZRK_REMARK_ROW(first + 0x0, Name "0", "Expansion 0 " Title, k##Kind##AhbExp0Fields, remark),             \
    ZRK_REMARK_ROW(first + 0x4, Name "1", "Expansion 1 " Title, k##Kind##AhbExp1Fields, remark),             \
    ZRK_REMARK_ROW(first + 0x8, Name "2", "Expansion 2 " Title, k##Kind##NoControllerFields, remark),        \
    ZRK_REMARK_ROW(first + 0xC, Name "3", "Expansion 3 " Title, k##Kind##NoControllerFields, remark)
// Differs from the AHB form in the third word, which has a controller here; only the fourth uses
// the NoController fields.
#define ZRK_APB_EXPANSION_ROWS(first, Name, Title, Kind, remark)                                                \
    ZRK_REMARK_ROW(first + 0x0, Name "0", "Expansion 0 " Title, k##Kind##ApbExp0Fields, remark),             \
    ZRK_REMARK_ROW(first + 0x4, Name "1", "Expansion 1 " Title, k##Kind##ApbExp1Fields, remark),             \
    ZRK_REMARK_ROW(first + 0x8, Name "2", "Expansion 2 " Title, k##Kind##ApbExp2Fields, remark),             \
    ZRK_REMARK_ROW(first + 0xC, Name "3", "Expansion 3 " Title, k##Kind##NoControllerFields, remark)
// The rows follow the offsets, so peripheral IDs 4 to 7 come before 0 to 3. The name prefixes are
// arguments because the secure map calls these registers PID and CID and the non-secure map PIDR
// and CIDR.
#define ZRK_IDENTIFICATION_ROWS(values, PID, PIDR5, CID)                                                         \
    identificationRow(values, 0xFD0, PID "4", "Peripheral ID 4"),                                               \
    identificationRow(values, 0xFD4, PIDR5 "5", "", false), identificationRow(values, 0xFD8, PIDR5 "6", "", false), \
    identificationRow(values, 0xFDC, PIDR5 "7", "", false),                                                     \
    identificationRow(values, 0xFE0, PID "0", "Peripheral ID 0"), identificationRow(values, 0xFE4, PID "1", "Peripheral ID 1"), \
    identificationRow(values, 0xFE8, PID "2", "Peripheral ID 2"), identificationRow(values, 0xFEC, PID "3", "Peripheral ID 3"), \
    identificationRow(values, 0xFF0, CID "0", "Component ID 0"), identificationRow(values, 0xFF4, CID "1", "Component ID 1"),   \
    identificationRow(values, 0xFF8, CID "2", "Component ID 2"), identificationRow(values, 0xFFC, CID "3", "Component ID 3")

// The debug view walks this array in order and numbers each row TARN_SECURE_BASE plus its offset,
// so SECPPCINTEN is register 0x1000028. Moving a row moves it in the view, and adding one that the
// view shows changes the count of 99 asserted in securectrl_debug_view.h.
inline constexpr RegisterRow kTarnSecureRegisterRows[] = {
    ZRK_ROW(SECRESPCFG, "SECRESPCFG", "Security Violation Response Configuration Register", kSecRespCfgFields),
    ZRK_ROW(NSCCFG, "NSCCFG", "Non Secure Callable Configuration for IDAU", kNscCfgFields),
    ZRK_REMARK_ROW(SECMPCINTSTATUS, "SECMPCINTSTATUS", "Secure MPC Interrupt Status", kMpcStatusFields,
                   tarn_rows::kRecordFollowsLineRemark),
    ZRK_REMARK_ROW(SECPPCINTSTAT, "SECPPCINTSTAT", "Secure PPC Interrupt Status", kPpcStatusFields,
                   tarn_rows::kRecordFollowsLineRemark),
    ZRK_ROW(SECPPCINTCLR, "SECPPCINTCLR", "Secure PPC Interrupt Clear", kPpcClearFields),
    ZRK_ROW(SECPPCINTEN, "SECPPCINTEN", "Secure PPC Interrupt Enable", kPpcEnableFields),
    ZRK_REMARK_ROW(SECMSCINTSTAT, "SECMSCINTSTAT", "Secure MSC Interrupt Status", kMscStatusFields,
                   tarn_rows::kRecordFollowsLineRemark),
    ZRK_ROW(SECMSCINTCLR, "SECMSCINTCLR", "Secure MSC Interrupt Clear", kMscClearFields),
    ZRK_ROW(SECMSCINTEN, "SECMSCINTEN", "Secure MSC Interrupt Enable", kMscEnableFields),
    ZRK_REMARK_ROW(BRGINTSTAT, "BRGINTSTAT", "Bridge Buffer Error Interrupt Status", kBridgeStatusFields,
                   "Bridge interrupts are not recorded: it reads 0."),
    ZRK_ROW(BRGINTCLR, "BRGINTCLR", "Bridge Buffer Error Interrupt Clear", kBridgeClearFields),
    ZRK_ROW(BRGINTEN, "BRGINTEN", "Bridge Buffer Error Interrupt Enable", kBridgeEnableFields),
    ZRK_REMARK_ROW(AHBNSPPC0, "AHBNSPPC0", "Non-Secure Access AHB slave Peripheral Protection Control #0",
                   kStoresZeroFields, tarn_rows::kNoAhbControllerRemark),
    ZRK_EXPANSION_ROWS(AHBNSPPCEXP0, "AHBNSPPCEXP", "Non-Secure Access AHB slave Peripheral Protection Control", Ns,
                       tarn_rows::kExpansionRemark),
    ZRK_ROW(APBNSPPC0, "APBNSPPC0", "Non-Secure Access APB slave Peripheral Protection Control #0", kNsApb0Fields),
    ZRK_ROW(APBNSPPC1, "APBNSPPC1", "Non-Secure Access APB slave Peripheral Protection Control #1", kNsApb1Fields),
    ZRK_APB_EXPANSION_ROWS(APBNSPPCEXP0, "APBNSPPCEXP", "Non-Secure Access APB slave Peripheral Protection Control",
                           Ns, tarn_rows::kExpansionRemark),
    ZRK_REMARK_ROW(AHBSPPPC0, "AHBSPPPC0", "Secure Unprivileged Access AHB slave Peripheral Protection Control #0",
                   kStoresZeroFields, tarn_rows::kNoAhbControllerRemark),
    ZRK_EXPANSION_ROWS(AHBSPPPCEXP0, "AHBSPPPCEXP",
                       "Secure Unprivileged Access AHB slave Peripheral Protection Control", Sp,
                       tarn_rows::kSecureUnprivilegedRemark),
    ZRK_REMARK_ROW(APBSPPPC0, "APBSPPPC0", "Secure Unprivileged Access APB slave Peripheral Protection Control #0",
                   kSpApb0Fields, tarn_rows::kSecureUnprivilegedRemark),
    ZRK_REMARK_ROW(APBSPPPC1, "APBSPPPC1", "Secure Unprivileged Access APB slave Peripheral Protection Control #1",
                   kSpApb1Fields, tarn_rows::kSecureUnprivilegedRemark),
    ZRK_APB_EXPANSION_ROWS(APBSPPPCEXP0, "APBSPPPCEXP",
                           "Secure Unprivileged Access APB slave Peripheral Protection Control", Sp,
                           tarn_rows::kSecureUnprivilegedRemark),
    ZRK_REMARK_ROW(NSMSCEXP, "NSMSCEXP", "Expansion MSC Non-Secure Configuration", kNsMscExpFields,
                   "Bit 16 + n is the security of the small DMA controller dma n (its security modifier). After "
                   "reset every bit is 0 and each DMA controller is a secure master (the reset sends dma2's and "
                   "dma3's security too), whose accesses stay secure even through the non-secure alias of a "
                   "memory, and a memory protection controller refuses a secure access to a block it marks "
                   "non-secure. So at platform types 1 to 3 (type 3 included) a DMA controller reaches a memory's "
                   "non-secure alias as a non-secure master only once its bit here is 1."),
    ZRK_IDENTIFICATION_ROWS(kTarnSecureIdentification, "PID", "PID", "CID"),
};

// This map has no word that makes a port non-secure; that choice is found in the secure map alone.
// Its words reuse the offsets of the secure unprivileged ones, and only the base separates them:
// offset 0x0A0 is AHBSPPPCEXP0 at 0x10000A0 and AHBNSPPPCEXP0 at 0x10010A0 in the debug numbering.
inline constexpr RegisterRow kTarnNonSecureRegisterRows[] = {
    ZRK_REMARK_ROW(AHBNSPPPC0, "AHBNSPPPC0", "Non-Secure Unprivileged Access AHB slave Peripheral Protection Control #0",
                   kStoresZeroFields, tarn_rows::kNoAhbControllerRemark),
    ZRK_EXPANSION_ROWS(AHBNSPPPCEXP0, "AHBNSPPPCEXP",
                       "Non-Secure Unprivileged Access AHB slave Peripheral Protection Control", Nsp,
                       tarn_rows::kNonSecureUnprivilegedRemark),
    ZRK_REMARK_ROW(APBNSPPPC0, "APBNSPPPC0", "Non-Secure Unprivileged Access APB slave Peripheral Protection Control #0",
                   kNspApb0Fields, tarn_rows::kNonSecureUnprivilegedRemark),
    ZRK_REMARK_ROW(APBNSPPPC1, "APBNSPPPC1", "Non-Secure Unprivileged Access APB slave Peripheral Protection Control #1",
                   kNspApb1Fields, tarn_rows::kNonSecureUnprivilegedRemark),
    ZRK_APB_EXPANSION_ROWS(APBNSPPPCEXP0, "APBNSPPPCEXP",
                           "Non-Secure Unprivileged Access APB slave Peripheral Protection Control", Nsp,
                           tarn_rows::kNonSecureUnprivilegedRemark),
    ZRK_IDENTIFICATION_ROWS(kTarnNonSecureIdentification, "PIDR", "PIDR", "CIDR"),
};
// clang-format on
#undef ZRK_ROW
#undef ZRK_REMARK_ROW
#undef ZRK_EXPANSION_ROWS
#undef ZRK_APB_EXPANSION_ROWS
#undef ZRK_IDENTIFICATION_ROWS

// The debug view and the checks below both read the rows through these two tables.
inline constexpr RegisterTable kTarnSecureRegisterTable = tableOf(kTarnSecureRegisterRows);
inline constexpr RegisterTable kTarnNonSecureRegisterTable = tableOf(kTarnNonSecureRegisterRows);

// The rows keep what the maps' writes keep (the expansion words with no
// disable parameter set).
static_assert(readWriteBits(kTarnSecureRegisterTable, NSCCFG) == NSCCFG_MASK);
static_assert(readWriteBits(kTarnSecureRegisterTable, SECPPCINTEN) == SECPPCINT_MASK);
// Bits 16 to 19 and 31 come from named inputs and 20 to 30 from the spare field.
static_assert(readWriteBits(kTarnSecureRegisterTable, SECMSCINTEN) == UPPER_HALF_MASK);
static_assert(readWriteBits(kTarnSecureRegisterTable, BRGINTEN) == UPPER_HALF_MASK);
// The four DMA bits and the stored field 31 to 20 make up the upper half.
static_assert(readWriteBits(kTarnSecureRegisterTable, NSMSCEXP) == UPPER_HALF_MASK);
static_assert(readWriteBits(kTarnSecureRegisterTable, APBNSPPC0) == APBNSPPC0_MASK);
static_assert(readWriteBits(kTarnSecureRegisterTable, APBNSPPC1) == APBNSPPC1_MASK);
// The non-secure unprivileged words are held to the masks of the secure map's non-secure words,
// since both are built from the same port lists.
static_assert(readWriteBits(kTarnNonSecureRegisterTable, APBNSPPPC0) == APBNSPPC0_MASK);
static_assert(readWriteBits(kTarnNonSecureRegisterTable, APBNSPPPC1) == APBNSPPC1_MASK);
// Checks 24 words: four groups of four in the secure map and two groups of four in the non-secure
// map. A port list that loses its unused range fails here, as AHB expansion 1 would with 0x0007 in
// place of 0xFFFF.
constexpr bool expansionWordsKeepTheirMask() {
    for (uint32_t first : {AHBNSPPCEXP0, APBNSPPCEXP0, AHBSPPPCEXP0, APBSPPPCEXP0})
        for (uint32_t n = 0; n < EXPANSION_COUNT; ++n)
            if (readWriteBits(kTarnSecureRegisterTable, first + 4 * n) != EXPANSION_MASK) return false;
    // Needs a loop of its own because these offsets are looked up in the other table; the same
    // offsets in the secure table would find the secure unprivileged words again.
    for (uint32_t first : {AHBNSPPPCEXP0, APBNSPPPCEXP0})
        for (uint32_t n = 0; n < EXPANSION_COUNT; ++n)
            if (readWriteBits(kTarnNonSecureRegisterTable, first + 4 * n) != EXPANSION_MASK) return false;
    return true;
}
static_assert(expansionWordsKeepTheirMask());

}  // namespace loom::periph::secctrl
