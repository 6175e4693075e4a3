// The registers of the version-0 power policy unit: the word layout of each
// register-field type (from ppu_v0_fields.def) and the register classes
// whose writes act on the unit; the rows (ppu_v0_register_rows.h) name them.
#pragma once

#include <cstdint>

#include "peripherals/power/ppu_v0_register_rows.h"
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

// The bits a row shows as kept (every field that does not read 0) are the
// field mask of the register's word; the configuration word's mask also keeps
// bits 28:24, which its computed value never sets.
constexpr bool rowsShowTheFieldMasks() {
    const struct {
        uint32_t offset;
        uint32_t fieldMask;
    } words[] = {
        {PPU_PWPR, PPU_PWPR_t::kFieldMask}, {PPU_PWSR, PPU_PWSR_t::kFieldMask},
        {PPU_DISR, PPU_DISR_t::kFieldMask}, {PPU_MISR, PPU_MISR_t::kFieldMask},
        {PPU_STSR, PPU_STSR_t::kFieldMask}, {PPU_UNLK, PPU_UNLK_t::kFieldMask},
        {PPU_PWCR, PPU_PWCR_t::kFieldMask}, {PPU_IMR, PPU_IMR_t::kFieldMask},
        {PPU_ISR, PPU_ISR_t::kFieldMask},   {PPU_IESR, PPU_IESR_t::kFieldMask},
    };
    for (const auto& word : words) {
        uint32_t kept = 0;
        for (const loom::RegisterField& field : registerRow(word.offset).fields)
            if (field.access != loom::FieldAccess::ReadsZero) kept |= field.mask();
        if (kept != word.fieldMask) return false;
    }
    return true;
}
static_assert(rowsShowTheFieldMasks());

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
}  // namespace PPUv0NS
