// A handle for each register of the bank, found by byte offset: how the
// channels and the security blocks reach their registers.
#pragma once

#include <cstdint>
#include <vector>

#include "dma/regs/register_handle.h"

class UvoDmacRegs;

namespace ns_uvo_dmac {

class RegisterHandles {
public:
    explicit RegisterHandles(UvoDmacRegs& bank);

    // The handle of the register at `offset`; std::out_of_range where the
    // bank's map holds none.
    const RegisterHandle& at(std::uint64_t offset) const;

private:
    const UvoDmacRegs& bank_;
    // The bank's handles by the address of their register: the bank's map
    // gives the register at an offset, this list its handle.
    std::vector<RegisterHandle> handles_;
};

}  // namespace ns_uvo_dmac
