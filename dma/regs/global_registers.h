// The value types of the 37 global registers, generated from their field
// tables, and their register classes, instantiated in global_registers.cpp.
#pragma once

#include "dma/dumps/global_field_tables.h"
#include "dma/regs/register.h"
#include "dma/regs/value_type.h"

namespace ns_uvo_dmac {

#define DMA_FIELD(name, high, low) DMA_FIELD_ACCESSORS(name, high, low)
#define DMA_PRINTED_FIELD(name, high, low) DMA_FIELD_ACCESSORS(name, high, low)
#define DMA_REGISTER(group, reg, fields)                                               \
    DMA_VALUE_TYPE_BEGIN(group, reg, fieldtables::reg)                                 \
    fields DMA_VALUE_TYPE_END() static_assert(sizeof(DMA_VALUE_TYPE(group, reg)) == 4, \
                                              "a register value is 32 bits");          \
    extern template class CallbackRegister<DMA_VALUE_TYPE(group, reg)>;
#include "dma/dumps/global_fields.def"
#undef DMA_REGISTER
#undef DMA_PRINTED_FIELD
#undef DMA_FIELD

}  // namespace ns_uvo_dmac
