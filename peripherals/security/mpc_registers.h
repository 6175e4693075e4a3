// The register map of the memory protection controller's 4 KiB block.
#pragma once

#include <cstdint>

namespace loom::periph::mpc_reg {

enum : uint32_t {
    CTRL = 0x000,
    BLK_MAX = 0x010,
    BLK_CFG = 0x014,
    BLK_IDX = 0x018,
    BLK_LUT = 0x01C,
    INT_STAT = 0x020,
    INT_CLEAR = 0x024,
    INT_EN = 0x028,
    INT_INFO1 = 0x02C,
    INT_INFO2 = 0x030,
    INT_SET = 0x034,
};

// CTRL bits; a write keeps only the writable ones.
constexpr uint32_t CTRL_ERROR_RESPONSE = 1u << 4;
constexpr uint32_t CTRL_GATING_REQUEST = 1u << 6;
constexpr uint32_t CTRL_GATING_ACKNOWLEDGE = 1u << 7;
constexpr uint32_t CTRL_AUTO_INCREMENT = 1u << 8;
constexpr uint32_t CTRL_SECURITY_LOCK = 1u << 31;
constexpr uint32_t CTRL_WRITABLE = CTRL_ERROR_RESPONSE | CTRL_GATING_REQUEST | CTRL_AUTO_INCREMENT;
constexpr uint32_t CTRL_RESET = CTRL_AUTO_INCREMENT;

}  // namespace loom::periph::mpc_reg
