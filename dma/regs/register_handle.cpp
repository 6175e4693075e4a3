/*
 * Fills a handle with three non-owning pointers, so what they point to must outlive it.
 */
#include "dma/regs/register_handle.h"

namespace ns_uvo_dmac {

RegisterHandle::RegisterHandle(RegisterCore& reg, std::uint32_t& value, CallbackState& callbacks)
    : reg_(&reg), value_(&value), callbacks_(&callbacks) {}

}  // namespace ns_uvo_dmac
