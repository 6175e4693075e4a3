// The value types of the channel registers, 41 kinds in each of the sixteen
// groups DMACH0 to DMACH15, and their register classes, instantiated in
// channel_registers.cpp. The accessors of a kind are defined once, in
// channelfields, and shared by its sixteen value types.
#pragma once

#include "dma/dumps/channel_field_tables.h"
#include "dma/regs/register.h"
#include "dma/regs/shared_value_type.h"

namespace ns_uvo_dmac {

namespace channelfields {

#define DMA_FIELD(name, high, low) DMA_FIELD_ACCESSORS(name, high, low)
#define DMA_PRINTED_FIELD(name, high, low) DMA_FIELD_ACCESSORS(name, high, low)
#define DMA_REGISTER(group, reg, fields) \
    DMA_SHARED_ACCESSORS_BEGIN(reg, fieldtables::reg) fields DMA_SHARED_ACCESSORS_END()
#include "dma/dumps/channel_fields.def"
#undef DMA_REGISTER
#undef DMA_PRINTED_FIELD
#undef DMA_FIELD

}  // namespace channelfields

#define DMA_FIELD(name, high, low)
#define DMA_PRINTED_FIELD(name, high, low)
#define DMA_REGISTER(group, reg, fields)                                                     \
    DMA_GROUP_VALUE_TYPE(group, reg, ::ns_uvo_dmac::channelfields::DMA_CAT(reg, _accessors)) \
    static_assert(sizeof(DMA_VALUE_TYPE(group, reg)) == 4, "a register value is 32 bits");   \
    extern template class CallbackRegister<DMA_VALUE_TYPE(group, reg)>;
#include "dma/dumps/channel_groups.def"
#undef DMA_REGISTER
#undef DMA_PRINTED_FIELD
#undef DMA_FIELD

}  // namespace ns_uvo_dmac
