// One register object of every channel register type: by short name, the
// sixteen groups' registers of that kind in group order.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dma/regs/channel_registers.h"

namespace ns_uvo_dmac::testing {

using ChannelRegisters = std::map<std::string, std::vector<std::unique_ptr<IRegister>>>;

// One small maker per type, reached through a table: a single function
// constructing all 656 types would take the compiler minutes.
inline const std::string kNoText;

template <typename Value>
IRegister* newChannelRegister() {
    return new CallbackRegister<Value>(kNoText, kNoText, 0, false, false);
}

struct ChannelRegisterMaker {
    const char* name;
    IRegister* (*make)();
};

inline const ChannelRegisterMaker kChannelRegisterMakers[] = {
#define DMA_FIELD(name, high, low)
#define DMA_PRINTED_FIELD(name, high, low)
#define DMA_REGISTER(group, reg, fields) {DMA_STR(reg), &newChannelRegister<DMA_VALUE_TYPE(group, reg)>},
#include "dma/dumps/channel_groups.def"
#undef DMA_REGISTER
#undef DMA_PRINTED_FIELD
#undef DMA_FIELD
};

inline ChannelRegisters makeChannelRegisters() {
    ChannelRegisters registers;
    for (const ChannelRegisterMaker& maker : kChannelRegisterMakers) {
        registers[maker.name].emplace_back(maker.make());
    }
    return registers;
}

}  // namespace ns_uvo_dmac::testing
