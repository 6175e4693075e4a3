// The pieces of a register value type, for readers of the field tables (see
// dma/dumps/field_rows.h). A reader's DMA_REGISTER writes
//   DMA_VALUE_TYPE_BEGIN(group, reg, table) fields DMA_VALUE_TYPE_END()
// with DMA_FIELD and DMA_PRINTED_FIELD as DMA_FIELD_ACCESSORS. That gives
// ns_uvo_dmac::<group>::<reg>_t_tmpl_namespace::<reg>_t_with_accessors, derived
// from <reg>_t_tmpl<void>, derived from loom::BitField<<reg>_t_tmpl<void>,
// unsigned int>, with NAME() and set_NAME(v) for each field (a bool for one bit).
#pragma once

#include "dma/dumps/field_rows.h"
#include "dma/dumps/field_table.h"
#include "framework/bitfield/bit_field.h"

#define DMA_VALUE_TYPE(group, reg) group::DMA_CAT(reg, _t_tmpl_namespace)::DMA_CAT(reg, _t_with_accessors)

// Kept out of clang-format, which cannot pair braces opened in one macro and closed in the other.
// clang-format off
#define DMA_VALUE_TYPE_BEGIN(group, reg, table)                                                  \
    namespace group::DMA_CAT(reg, _t_tmpl_namespace) {                                           \
    template <typename>                                                                          \
    struct DMA_CAT(reg, _t_tmpl) : ::loom::BitField<DMA_CAT(reg, _t_tmpl)<void>, unsigned int> {}; \
    struct DMA_CAT(reg, _t_with_accessors) : DMA_CAT(reg, _t_tmpl)<void> {                       \
        static constexpr const ::ns_uvo_dmac::FieldTable& fieldTable = table;

#define DMA_VALUE_TYPE_END() \
    };                       \
    }
// clang-format on

#define DMA_FIELD_ACCESSORS(name, high, low)                                       \
    constexpr FieldType<(high) - (low) + 1> name() const {                         \
        return this->template field<low, (high) - (low) + 1>();                    \
    }                                                                              \
    constexpr void DMA_CAT(set_, name)(FieldType<(high) - (low) + 1> fieldValue) { \
        this->template setField<low, (high) - (low) + 1>(fieldValue);              \
    }
