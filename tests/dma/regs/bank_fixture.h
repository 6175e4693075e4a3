// The register bank's members in declaration order, and every register that
// the transcribed maps describe, in member order.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dma/regs/register_bank.h"
#include "tests/dma/regs/register_map_tables.h"

namespace ns_uvo_dmac::testing {

inline std::vector<IRegister*> bankMembers(UvoDmacRegs& bank) {
    return {
#define DMA_FIELD(name, high, low)
#define DMA_PRINTED_FIELD(name, high, low)
#define DMA_REGISTER(group, reg, fields) &bank.DMA_BANK_MEMBER(group, reg),
#include "dma/dumps/channel_groups.def"
#include "dma/dumps/global_fields.def"
#undef DMA_REGISTER
#undef DMA_PRINTED_FIELD
#undef DMA_FIELD
    };
}

struct ExpectedRegister {
    unsigned member;
    std::string name;
    std::uint32_t offset;
    std::uint32_t resetValue;
    std::uint32_t readMask;
    std::uint32_t writeMask;
    std::string title;
};

inline std::vector<ExpectedRegister> expectedRegisters() {
    std::vector<ExpectedRegister> expected;
    for (unsigned channel = 0; channel < 16; ++channel) {
        for (const ChannelKindRow& row : kChannelKinds) {
            expected.push_back({unsigned(expected.size()), "DMACH" + std::to_string(channel) + "_" + row.kind,
                                0x1000 + 0x100 * channel + row.windowOffset, row.resetValue, row.readMask,
                                row.writeMask, row.title});
        }
    }
    for (const GlobalRow& row : kGlobals) {
        expected.push_back(
            {row.member, row.name, row.offset, row.resetValue, row.readMask, row.writeMask, row.title});
    }
    return expected;
}

// The bank is large (about 100 KiB): tests hold it on the heap.
inline std::unique_ptr<UvoDmacRegs> makeBank() {
    return std::make_unique<UvoDmacRegs>();
}

// Gives every register the same stored value, past masks, callbacks and locks.
inline void fillAll(UvoDmacRegs& bank, std::uint32_t value) {
    for (const auto& entry : bank.allRegs) entry.second->write(value);
}

}  // namespace ns_uvo_dmac::testing
