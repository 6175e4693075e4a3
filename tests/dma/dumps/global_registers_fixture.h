// One register object of every global register type, by short name.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "dma/regs/global_registers.h"

namespace ns_uvo_dmac::testing {

// Builds a map from short register name to a new register object by expanding the global field
// list with DMA_REGISTER as an emplace. The field macros are empty because only the registers
// matter here. Each object's own name keeps its group prefix, so the entry IIDR holds
// DMAINFO_IIDR.
inline std::map<std::string, std::unique_ptr<IRegister>> makeGlobalRegisters() {
    std::map<std::string, std::unique_ptr<IRegister>> registers;
#define DMA_FIELD(name, high, low)
#define DMA_PRINTED_FIELD(name, high, low)
#define DMA_REGISTER(group, reg, fields)                                                            \
    registers.emplace(DMA_STR(reg), std::make_unique<CallbackRegister<DMA_VALUE_TYPE(group, reg)>>( \
                                        DMA_STR(group) "_" DMA_STR(reg), "", 0, false, false));
#include "dma/dumps/global_fields.def"
#undef DMA_REGISTER
#undef DMA_PRINTED_FIELD
#undef DMA_FIELD
    return registers;
}

}  // namespace ns_uvo_dmac::testing
