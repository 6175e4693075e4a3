// The field tables of the channel registers, one FieldTable per register kind,
// shared by the sixteen channel groups: fieldtables::CH_CMD, fieldtables::CH_STATUS, ...
#pragma once

#include "dma/dumps/field_rows.h"
#include "dma/dumps/field_table.h"

namespace ns_uvo_dmac::fieldtables {

#define DMA_FIELD(name, high, low) RegisterField{DMA_STR(name), low, (high) - (low) + 1, FieldPrint::Direct},
#define DMA_PRINTED_FIELD(name, high, low) \
    RegisterField{DMA_STR(name), low, (high) - (low) + 1, FieldPrint::Printer},
#define DMA_REGISTER(group, reg, fields)                               \
    inline constexpr RegisterField DMA_CAT(reg, _fields)[] = {fields}; \
    inline constexpr FieldTable reg{DMA_STR(reg), DMA_CAT(reg, _fields)};
#include "dma/dumps/channel_fields.def"
#undef DMA_REGISTER
#undef DMA_PRINTED_FIELD
#undef DMA_FIELD

}  // namespace ns_uvo_dmac::fieldtables
