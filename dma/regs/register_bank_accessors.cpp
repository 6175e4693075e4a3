// The 1386 masked accessors, one pair per register in member order, each a
// leaf with its register's two masks as constants.
#include "dma/regs/register_bank.h"

namespace {

using ns_uvo_dmac::CallbackState;

// The read callback's result for the stored value, or the stored value, in
// the read mask.
inline std::uint32_t maskedRead(const CallbackState& callbacks, std::uint32_t stored,
                                std::uint32_t readMask) {
    return callbacks.read(stored) & readMask;
}

// The written bits in the write mask, the stored ones outside it: to the
// write callback when set, else stored unless locked.
inline void maskedWrite(const CallbackState& callbacks, std::uint32_t& stored, std::uint32_t data,
                        std::uint32_t writeMask) {
    callbacks.write(stored, (data & writeMask) | (stored & ~writeMask));
}

}  // namespace

#define DMA_FIELD(name, high, low)
#define DMA_PRINTED_FIELD(name, high, low)
#define DMA_REGISTER(group, reg, fields)                                                                  \
    std::uint32_t UvoDmacRegs::DMA_CAT(read_, DMA_BANK_MEMBER(group, reg))() const {                      \
        constexpr std::uint32_t kReadMask = ns_uvo_dmac::fieldtables::reg.readMask();                     \
        return maskedRead(DMA_BANK_MEMBER(group, reg).callbackState(), DMA_BANK_MEMBER(group, reg).value, \
                          kReadMask);                                                                     \
    }                                                                                                     \
    void UvoDmacRegs::DMA_CAT(write_, DMA_BANK_MEMBER(group, reg))(std::uint32_t data) {                  \
        constexpr std::uint32_t kWriteMask = ns_uvo_dmac::regmap::reg.writeMask;                          \
        maskedWrite(DMA_BANK_MEMBER(group, reg).callbackState(), DMA_BANK_MEMBER(group, reg).value, data, \
                    kWriteMask);                                                                          \
    }
#include "dma/dumps/channel_groups.def"
#include "dma/dumps/global_fields.def"
#undef DMA_REGISTER
#undef DMA_PRINTED_FIELD
#undef DMA_FIELD
