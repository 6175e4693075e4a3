// The four register maps of the secure control register block: offsets
// within each map, the masks their writes apply, the bits the rest of the
// block reads, and the bases under which the debug view numbers them.
#pragma once

#include <cstdint>

namespace loom::periph::secctrl {

// Debug register number = map base + offset.
constexpr uint32_t TQB2_SECURE_BASE = 0;
constexpr uint32_t TQB2_NONSECURE_BASE = 0x10000;
constexpr uint32_t TARN_SECURE_BASE = 0x1000000;
constexpr uint32_t TARN_NONSECURE_BASE = TARN_SECURE_BASE + 0x1000;

// TQB2 secure map.
enum : uint32_t {
    CTRL = 0x000,
    NSC_STATUS = 0x004,  // the two non-secure-callable parameters, read only
    SEC_ERR_STATE = 0x008,
    CPUWAIT = 0x00C,
    AHBSELCTRL0 = 0x020,
    APBSELCTRL0 = 0x030,
    AHBSAPCTRL0 = 0x040,
    APBSAPCTRL0 = 0x050,
    FLASH_SET = 0x1000,
    SRAM_SET = 0x3000,
};

// TQB2 non-secure map.
enum : uint32_t {
    AHBNSAPCTRL0 = 0x030,
    APBNSAPCTRL0 = 0x040,
};

// A gating register set, relative to FLASH_SET or SRAM_SET.
enum : uint32_t {
    X_CTRL = 0x00,
    X_WMK_RBAR = 0x08,
    X_WMK_RLAR = 0x0C,
    X_BLK_MAX = 0x10,
    X_BLK_CFG = 0x14,
    X_BLK_IDX = 0x18,
    X_BLK_LUT = 0x1C,
    X_SET_BYTES = 0x20,
};

// Tarn secure map.
enum : uint32_t {
    SECRESPCFG = 0x010,
    NSCCFG = 0x014,
    SECMPCINTSTATUS = 0x01C,
    SECPPCINTSTAT = 0x020,
    SECPPCINTCLR = 0x024,
    SECPPCINTEN = 0x028,
    SECMSCINTSTAT = 0x030,
    SECMSCINTCLR = 0x034,
    SECMSCINTEN = 0x038,
    BRGINTSTAT = 0x040,
    BRGINTCLR = 0x044,
    BRGINTEN = 0x048,
    AHBNSPPC0 = 0x050,
    AHBNSPPCEXP0 = 0x060,
    APBNSPPC0 = 0x070,
    APBNSPPC1 = 0x074,
    APBNSPPCEXP0 = 0x080,
    AHBSPPPC0 = 0x090,
    AHBSPPPCEXP0 = 0x0A0,
    APBSPPPC0 = 0x0B0,
    APBSPPPC1 = 0x0B4,
    APBSPPPCEXP0 = 0x0C0,
    NSMSCEXP = 0x0D0,
};

// Tarn non-secure map: the unprivileged-access words share the secure
// map's offsets.
enum : uint32_t {
    AHBNSPPPC0 = AHBSPPPC0,
    AHBNSPPPCEXP0 = AHBSPPPCEXP0,
    APBNSPPPC0 = APBSPPPC0,
    APBNSPPPC1 = APBSPPPC1,
    APBNSPPPCEXP0 = APBSPPPCEXP0,
};

constexpr uint32_t EXPANSION_COUNT = 4;
constexpr uint32_t INPUT_COUNT = 32;

// Write masks.
constexpr uint32_t CTRL_FORCED = 0x3;
constexpr uint32_t CTRL_RESET = 0x0001000F;
constexpr uint32_t CTRL_INIT = 0x0000000F;
constexpr uint32_t CPUWAIT_RESET = 0x2;
constexpr uint32_t CPUWAIT_MASK = 0x3;
constexpr uint32_t AHBSELCTRL0_MASK = 0x0003830F;
constexpr uint32_t APB_CONTROL_MASK = 0x811F0177;
constexpr uint32_t AHB_ACCESS_MASK = 0x0001830F;
constexpr uint32_t X_CTRL_MASK = 0x33;
constexpr uint32_t X_WMK_RBAR_MASK = 0x00FFFFE0;
constexpr uint32_t X_WMK_RLAR_SET = 0x1F;
constexpr uint32_t X_WMK_RLAR_RESET = 0x1E;
constexpr uint32_t SECPPCINT_MASK = 0x00F000F3;
constexpr uint32_t UPPER_HALF_MASK = 0xFFFF0000;  // SECMSCINTEN, BRGINTEN, NSMSCEXP
constexpr uint32_t EXPANSION_MASK = 0xFFFF;
constexpr uint32_t APBNSPPC0_MASK = 0x7;
constexpr uint32_t APBNSPPC1_MASK = 0x1;
constexpr uint32_t NSCCFG_MASK = 0x3;

// Bits the block reads.
constexpr uint32_t CTRL_DEBUG_OUTPUTS = 4;  // bits 0 to 3
constexpr uint32_t CTRL_NSDEFSLV_BIT = 16;  // also: abort refused window and reserved accesses
constexpr uint32_t AHBSELCTRL0_DMA0_BIT = 8;
constexpr uint32_t AHBSELCTRL0_DMA_COUNT = 2;  // dma0 and dma1
constexpr uint32_t SELECT_REGION16_BIT = 16;
constexpr uint32_t SELECT_REGION17_BIT = 17;
constexpr uint32_t X_CTRL_LUT = 1u << 0;
constexpr uint32_t X_CTRL_WATERMARK = 1u << 1;
constexpr uint32_t X_CTRL_WATERMARK_SUPPORTED_BIT = 2;
constexpr uint32_t X_CTRL_ERROR_RESPONSE = 1u << 4;
constexpr uint32_t X_CTRL_WRITE_LOCK = 1u << 5;
constexpr uint32_t NSMSCEXP_DMA0_BIT = 16;
constexpr uint32_t MSC_FIRST_RECORDED = 16;  // msc_in[i] records flag i + 16

// The attribution regions whose non-secure-callable flag NSCCFG bits 0 and 1
// (and the parameters NSC_CFG_0 and NSC_CFG_1) set.
constexpr uint32_t NSC_REGION0 = 1;
constexpr uint32_t NSC_REGION1 = 3;

// SecErrState bits.
constexpr uint32_t SEC_ERR_FLASH_BIT = 0;
constexpr uint32_t SEC_ERR_SRAM_BIT = 1;
constexpr uint32_t SEC_ERR_AHB_BIT = 4;
constexpr uint32_t SEC_ERR_APB_BIT = 5;

}  // namespace loom::periph::secctrl
