#include "dma/controller/uvo_dmac_register_handle.h"

#include "dma/regs/register_bank.h"

namespace ns_uvo_dmac {

RegisterHandles::RegisterHandles(UvoDmacRegs& bank) {
    // Every register is found by the offset the bank's own map gives it.
    std::map<const IRegister*, std::uint64_t> offsets;
    for (const auto& [offset, reg] : bank.allRegs) offsets.emplace(reg, offset);
    for (const RegisterHandle& handle : bank.handles()) handles_.emplace(offsets.at(&handle.reg()), handle);
}

}  // namespace ns_uvo_dmac
