/*
 * Flattens the bank's ordered offset maps into an array indexed by offset / 4, so that a lookup is
 * a single index. The entries point at the bank's own registers, so the bank must outlive the
 * table.
 */
#include "dma/controller/uvo_dmac_word_table.h"

namespace ns_uvo_dmac {

UvoDmacWordTable::UvoDmacWordTable(const UvoDmacRegs& bank) {
    for (const auto& [offset, reg] : bank.allRegs) {
        Word& word = words_[offset / 4];
        word.reg = reg;
        if (offset >= kChannelWindowBase)
            word.channel = static_cast<std::uint8_t>((offset - kChannelWindowBase) / kChannelWindowSize);
    }
    const std::pair<const UvoDmacRegs::RegisterMap*, BankGroup> groups[] = {
        {&bank.nsecCtrlRegs, BankGroup::DMANSECCTRL},
        {&bank.secCtrlRegs, BankGroup::DMASECCTRL},
        {&bank.secCfgRegs, BankGroup::DMASECCFG},
        {&bank.infoRegs, BankGroup::DMAINFO},
    };
    // Words in none of these four maps keep the default group, DMACH.
    for (const auto& [map, group] : groups) {
        for (const auto& entry : *map) words_[entry.first / 4].group = group;
    }
}

}  // namespace ns_uvo_dmac
