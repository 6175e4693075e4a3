#include "dma/controller/uvo_dmac_register_handle.h"

#include "dma/regs/register_bank.h"

namespace ns_uvo_dmac {

RegisterHandles::RegisterHandles(UvoDmacRegs& bank) {
    // Every register is found by the offset the bank's own map gives it.
    std::map<const IRegister*, std::uint64_t> offsets;
    for (const auto& [offset, reg] : bank.allRegs) offsets.emplace(reg, offset);
    auto add = [&](const RegisterHandle& handle) { handles_.emplace(offsets.at(&handle.reg()), handle); };
#define DMA_FIELD(name, high, low)
#define DMA_PRINTED_FIELD(name, high, low)
#define DMA_REGISTER(group, reg, fields) add(RegisterHandle(bank.DMA_BANK_MEMBER(group, reg)));
#include "dma/dumps/channel_groups.def"
#include "dma/dumps/global_fields.def"
#undef DMA_REGISTER
#undef DMA_PRINTED_FIELD
#undef DMA_FIELD
}

}  // namespace ns_uvo_dmac
