/*
 * Keeps the bank's handles sorted by the address of the register each one wraps. A lookup takes
 * two steps: the bank's map turns an offset into a register pointer, and a binary search turns
 * that pointer into its handle. The sort and the search must use the same ordering, which is why
 * both go through one comparison function.
 */
#include "dma/controller/uvo_dmac_register_handle.h"

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>

#include "dma/regs/register_bank.h"

namespace ns_uvo_dmac {

namespace {

bool registerBefore(const IRegister* left, const IRegister* right) {
    // std::less gives a total order even for pointers to unrelated objects, which the built-in <
    // does not promise.
    return std::less<const IRegister*>()(left, right);
}

}  // namespace

RegisterHandles::RegisterHandles(UvoDmacRegs& bank) : bank_(bank) {
    const auto handles = bank.handles();
    handles_.assign(handles.begin(), handles.end());
    std::sort(handles_.begin(), handles_.end(), [](const RegisterHandle& left, const RegisterHandle& right) {
        return registerBefore(&left.reg(), &right.reg());
    });
}

const RegisterHandle& RegisterHandles::at(std::uint64_t offset) const {
    const IRegister* reg = bank_.allRegs.at(offset);
    const auto found = std::lower_bound(handles_.begin(), handles_.end(), reg,
                                        [](const RegisterHandle& handle, const IRegister* wanted) {
                                            return registerBefore(&handle.reg(), wanted);
                                        });
    // lower_bound returns the first handle not ordered before the wanted register, which may
    // belong to another register, so the identity is checked as well as the end.
    if (found == handles_.end() || &found->reg() != reg)
        throw std::out_of_range("no handle for the register at offset " + std::to_string(offset));
    return *found;
}

}  // namespace ns_uvo_dmac
