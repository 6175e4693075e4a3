/*
 * Holds the explicit instantiations that the header's extern template declarations refer to;
 * register_impl.h supplies the constructor and destructor they need.
 */
#include "dma/regs/channel_registers.h"

#include "dma/regs/register_impl.h"

namespace ns_uvo_dmac {

#define DMA_FIELD(name, high, low)
#define DMA_PRINTED_FIELD(name, high, low)
#define DMA_REGISTER(group, reg, fields) template class CallbackRegister<DMA_VALUE_TYPE(group, reg)>;
#include "dma/dumps/channel_groups.def"
#undef DMA_REGISTER
#undef DMA_PRINTED_FIELD
#undef DMA_FIELD

}  // namespace ns_uvo_dmac
