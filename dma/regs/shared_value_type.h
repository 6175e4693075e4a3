// Value types that several register groups share one definition of (the
// sixteen channel groups). A kind's accessors are written once as a template
// over the group's layout type:
//   DMA_SHARED_ACCESSORS_BEGIN(reg, table) fields DMA_SHARED_ACCESSORS_END()
// with DMA_FIELD and DMA_PRINTED_FIELD as DMA_FIELD_ACCESSORS, which gives
// <reg>_accessors<Layout>. DMA_GROUP_VALUE_TYPE(group, reg, accessors) then
// declares the group's own types, named as in value_type.h:
// <group>::<reg>_t_tmpl_namespace::<reg>_t_with_accessors, derived from
// accessors<<reg>_t_tmpl<void>>, derived from <reg>_t_tmpl<void>, derived from
// loom::BitField<<reg>_t_tmpl<void>, unsigned int>. Each group's type is
// distinct; their accessors and field table are the kind's.
#pragma once

#include "dma/regs/value_type.h"

// Kept out of clang-format, which cannot pair braces opened in one macro and closed in the
// other, and takes the template arguments of the last one for comparisons.
// clang-format off
#define DMA_SHARED_ACCESSORS_BEGIN(reg, table)                                       \
    template <typename Layout>                                                       \
    struct DMA_CAT(reg, _accessors) : Layout {                                       \
        template <unsigned Width>                                                    \
        using FieldType = typename Layout::template FieldType<Width>;                \
        static constexpr const ::ns_uvo_dmac::FieldTable& fieldTable = table;

#define DMA_SHARED_ACCESSORS_END() \
    };

#define DMA_GROUP_VALUE_TYPE(group, reg, accessors)                                                  \
    namespace group::DMA_CAT(reg, _t_tmpl_namespace) {                                               \
    template <typename>                                                                              \
    struct DMA_CAT(reg, _t_tmpl) : ::loom::BitField<DMA_CAT(reg, _t_tmpl)<void>, unsigned int> {};   \
    struct DMA_CAT(reg, _t_with_accessors) : accessors<DMA_CAT(reg, _t_tmpl)<void>> {};              \
    }
// clang-format on
