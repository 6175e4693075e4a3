// A handle for each register of the bank, by byte offset: how the channels
// and the security blocks reach their registers.
#pragma once

#include <cstdint>
#include <map>

#include "dma/regs/register_handle.h"

class UvoDmacRegs;

namespace ns_uvo_dmac {

class RegisterHandles {
public:
    explicit RegisterHandles(UvoDmacRegs& bank);

    // The handle of the register at `offset`; the offset must hold one.
    const RegisterHandle& at(std::uint64_t offset) const { return handles_.at(offset); }

private:
    std::map<std::uint64_t, RegisterHandle> handles_;
};

}  // namespace ns_uvo_dmac
