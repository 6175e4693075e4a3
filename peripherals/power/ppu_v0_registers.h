// The registers of the version-0 power policy unit: the word layout of each
// register-field type (from ppu_v0_fields.def), the register classes whose
// writes act on the unit, and the plain stored registers as rows of data.
#pragma once

#include <cstdint>

#include "peripherals/power/register_kit.h"

namespace PPUv0NS {

class PPUv0;

// R_t_tmpl<void> in a namespace of its own, extended by R_t_with_accessors;
// the policy and status words read their fields through BitField.
#define ZRK_PPU_FIELD_TYPE(R, fieldMask, fixedOnes)                     \
    namespace R##_t_tmpl_namespace {                                    \
        template <class>                                                \
        struct R##_t_tmpl : KitsNS::FieldWord<fieldMask, fixedOnes> {}; \
        struct R##_t_with_accessors : R##_t_tmpl<void> {};              \
    }                                                                   \
    using R##_t = R##_t_tmpl_namespace::R##_t_with_accessors;
#include "peripherals/power/ppu_v0_fields.def"
#undef ZRK_PPU_FIELD_TYPE

// Bit positions of the policy and status words.
inline constexpr unsigned kPolicyLsb = 0;
inline constexpr unsigned kPolicyBits = 3;
inline constexpr unsigned kDynamicBit = 8;

template <class T>
using CallbackRegister = KitsNS::RegisterFieldWithCallback<PPUv0, T>;

// A policy write: stored masked, then the unit acts on it.
class PPU_PWPR_Reg : public CallbackRegister<PPU_PWPR_t> {
public:
    using Base = CallbackRegister<PPU_PWPR_t>;
    using Base::Base;
    void write(uint32_t value) override;
};

class PPU_UNLK_Reg : public CallbackRegister<PPU_UNLK_t> {
public:
    using Base = CallbackRegister<PPU_UNLK_t>;
    using Base::Base;
};

class PPU_PWCR_Reg : public CallbackRegister<PPU_PWCR_t> {
public:
    using Base = CallbackRegister<PPU_PWCR_t>;
    using Base::Base;
};

// Write one to clear; the unit then releases irq when nothing is left.
class PPU_ISR_Reg : public CallbackRegister<PPU_ISR_t> {
public:
    using Base = CallbackRegister<PPU_ISR_t>;
    using Base::Base;
    void write(uint32_t value) override;
};

// Stored masked; the unit then drops a wake-request interrupt whose edge
// selection was cleared.
class PPU_IESR_Reg : public CallbackRegister<PPU_IESR_t> {
public:
    using Base = CallbackRegister<PPU_IESR_t>;
    using Base::Base;
    void write(uint32_t value) override;
};

// A plain stored register: offset, name, access code, reset value, write mask.
struct MaskedRegisterRow {
    uint64_t offset;
    const char* name;
    uint32_t access;
    uint32_t resetValue;
    uint32_t mask;
};

// clang-format off
inline constexpr MaskedRegisterRow kMaskedRegisters[] = {
    {0x050, "PPU_FUNRR",      KitsNS::ReadWrite, 0,          0x000000FF},
    {0x054, "PPU_FULRR",      KitsNS::ReadWrite, 0,          0x000000FF},
    {0x058, "PPU_MEMRR",      KitsNS::ReadWrite, 0,          0x000000FF},
    {0x060, "PPU_EDTR0",      KitsNS::ReadWrite, 0,          0xFFFFFFFF},
    {0x064, "PPU_EDTR1",      KitsNS::ReadWrite, 0,          0x0000FFFF},
    {0x070, "PPU_DCCR0",      KitsNS::ReadWrite, 0,          0x00FFFFFF},
    {0x074, "PPU_DCCR1",      KitsNS::ReadWrite, 0,          0x0000FFFF},
    {0xFC8, "PPU_IIDR",       KitsNS::ReadOnly,  0x0B4005A7, 0xFFF00FFF},
    {0xFCC, "PPU_AIDR",       KitsNS::ReadOnly,  0,          0x000000FF},
    {0xFD0, "PERIPH_ID_4",    KitsNS::ReadOnly,  0x05,       0x0F},
    {0xFD4, "PERIPH_ID_5",    KitsNS::ReadOnly,  0,          0},
    {0xFD8, "PERIPH_ID_6",    KitsNS::ReadOnly,  0,          0},
    {0xFDC, "PERIPH_ID_7",    KitsNS::ReadOnly,  0,          0},
    {0xFE0, "PERIPH_ID_0",    KitsNS::ReadOnly,  0xB4,       0xFF},
    {0xFE4, "PERIPH_ID_1",    KitsNS::ReadOnly,  0x70,       0xFF},
    {0xFE8, "PERIPH_ID_2",    KitsNS::ReadOnly,  0x07,       0x0F},
    {0xFEC, "PERIPH_ID_3",    KitsNS::ReadOnly,  0,          0},
    {0xFF0, "COMPONENT_ID_0", KitsNS::ReadOnly,  0x0D,       0xFF},
    {0xFF4, "COMPONENT_ID_1", KitsNS::ReadOnly,  0xF0,       0xFF},
    {0xFF8, "COMPONENT_ID_2", KitsNS::ReadOnly,  0x05,       0xFF},
    {0xFFC, "COMPONENT_ID_3", KitsNS::ReadOnly,  0xB1,       0xFF},
};
// clang-format on

}  // namespace PPUv0NS
