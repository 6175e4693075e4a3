// The DMA controller's register bank: the 693 register objects by value in
// member order (channel 0's 41 kinds ... channel 15's, then DMANSECCTRL,
// DMASECCTRL, DMASECCFG, DMAINFO), each named <GROUP>_<REG>; the offset maps
// of all registers and of the four global groups; one vector per channel
// kind with its offset in each channel. Its virtual operations are the masked
// accessor pairs read_<GROUP>_<REG> and write_<GROUP>_<REG>, in member order.
// Everything is generated from the register maps (register_map.h) and the
// register types' lists (dma/dumps/*.def).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "dma/regs/channel_registers.h"
#include "dma/regs/global_registers.h"
#include "dma/regs/register_handle.h"
#include "dma/regs/register_map.h"

#define DMA_BANK_MEMBER(group, reg) DMA_CAT(DMA_CAT(group, _), reg)

class UvoDmacRegs {
public:
    using RegisterMap = std::map<std::uint64_t, ns_uvo_dmac::IRegister*>;
    static constexpr std::size_t kRegisterCount = 693;

    explicit UvoDmacRegs(
        std::uint32_t designerCode = ns_uvo_dmac::IdentificationCodes::kDefaultDesignerCode,
        std::uint32_t productNumber = ns_uvo_dmac::IdentificationCodes::kDefaultProductNumber);
    UvoDmacRegs(const UvoDmacRegs&) = delete;
    UvoDmacRegs& operator=(const UvoDmacRegs&) = delete;

#define DMA_FIELD(name, high, low)
#define DMA_PRINTED_FIELD(name, high, low)
#define DMA_REGISTER(group, reg, fields)                                       \
    virtual std::uint32_t DMA_CAT(read_, DMA_BANK_MEMBER(group, reg))() const; \
    virtual void DMA_CAT(write_, DMA_BANK_MEMBER(group, reg))(std::uint32_t data);
#include "dma/dumps/channel_groups.def"
#include "dma/dumps/global_fields.def"
#undef DMA_REGISTER
    virtual ~UvoDmacRegs();

    // The masked read of the register at `offset`; 0 where none lies.
    std::uint32_t readRegisterByOffset(std::uint32_t offset) const;
    // The masked write of the register at `offset`; ignored where none lies.
    void writeRegisterByOffset(std::uint32_t offset, std::uint32_t value);
    // Every register that is not write-locked takes its reset value.
    void resetRegisters();
    // A handle of each register, in member order.
    std::array<ns_uvo_dmac::RegisterHandle, kRegisterCount> handles();

#define DMA_REGISTER(group, reg, fields) \
    ns_uvo_dmac::CallbackRegister<ns_uvo_dmac::DMA_VALUE_TYPE(group, reg)> DMA_BANK_MEMBER(group, reg);
#include "dma/dumps/channel_groups.def"
#include "dma/dumps/global_fields.def"
#undef DMA_REGISTER
#undef DMA_PRINTED_FIELD
#undef DMA_FIELD

    RegisterMap allRegs;
    RegisterMap nsecCtrlRegs;
    RegisterMap secCtrlRegs;
    RegisterMap secCfgRegs;
    RegisterMap infoRegs;

#define DMA_CHANNEL_KIND(kind, windowOffset, reset, writeMask, title, body) \
    std::vector<std::uint64_t> DMA_CAT(offsets_, kind);
#include "dma/regs/channel_map.def"
#undef DMA_CHANNEL_KIND
};
