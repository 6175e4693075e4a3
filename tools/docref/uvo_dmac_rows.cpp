#include "tools/docref/uvo_dmac_rows.h"

#include <algorithm>
#include <string>
#include <vector>

#include "dma/regs/register_map.h"
#include "tools/docref/whole_register.h"

namespace zrk::docref {
namespace {

using ns_uvo_dmac::IdentificationCodes;
using ns_uvo_dmac::IdValue;
using ns_uvo_dmac::ResetValue;

constexpr IdentificationCodes kCodes{IdentificationCodes::kDefaultDesignerCode,
                                     IdentificationCodes::kDefaultProductNumber};

// The build configuration registers follow the controller's parameters.
bool followsSettings(const char* name) {
    const std::string text(name);
    return text.find("BUILDCFG") != std::string::npos || text.find("TMPLT") != std::string::npos;
}

loom::RegisterRow row(uint32_t offset, const char* name, ResetValue reset, uint32_t writeMask,
                      const char* title) {
    const uint32_t value = reset.with(kCodes);
    return {offset,
            name,
            "",
            wholeRegister(writeMask == 0 ? "RO" : "RW"),
            value,
            value,
            followsSettings(name) ? loom::ResetNote::Setting : loom::ResetNote::Plain,
            title};
}

std::vector<loom::RegisterRow> makeRows() {
    std::vector<loom::RegisterRow> rows = {
#define DMA_GLOBAL_REGISTER(group, reg, offset, reset, writeMask, title, body) \
    row(offset, #reg, reset, writeMask, title),
#include "dma/regs/global_map.def"
#undef DMA_GLOBAL_REGISTER
#define DMA_CHANNEL_KIND(kind, windowOffset, reset, writeMask, title, body) \
    row(ns_uvo_dmac::kChannelWindowBase + windowOffset, "CH0." #kind, reset, writeMask, title),
#include "dma/regs/channel_map.def"
#undef DMA_CHANNEL_KIND
    };
    std::sort(rows.begin(), rows.end(),
              [](const loom::RegisterRow& a, const loom::RegisterRow& b) { return a.offset < b.offset; });
    return rows;
}

}  // namespace

loom::RegisterTable uvoDmacRows() {
    static const std::vector<loom::RegisterRow> rows = makeRows();
    return {rows.data(), rows.size()};
}

}  // namespace zrk::docref
