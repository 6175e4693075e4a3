// What a register access asks of an offset, answered by one lookup: for each
// 32-bit word of the register window, the register that lies there (none for
// a hole), its group and its channel. Built from the bank's offset maps.
#pragma once

#include <array>
#include <cstdint>

#include "dma/regs/register_bank.h"

namespace ns_uvo_dmac {

class UvoDmacWordTable {
public:
    static constexpr std::uint8_t kNoChannel = 0xFF;

    struct Word {
        IRegister* reg = nullptr;
        BankGroup group = BankGroup::DMACH;
        // The channel of a channel register, kNoChannel for the global groups.
        std::uint8_t channel = kNoChannel;
    };

    explicit UvoDmacWordTable(const UvoDmacRegs& bank);

    // The word at a register's offset; null for a hole, an offset off a word
    // boundary or one beyond the window.
    const Word* find(std::uint64_t offset) const {
        if (offset % 4 != 0 || offset >= kRegisterWindowSize) return nullptr;
        const Word& word = words_[offset / 4];
        return word.reg != nullptr ? &word : nullptr;
    }

private:
    std::array<Word, kRegisterWindowSize / 4> words_{};
};

}  // namespace ns_uvo_dmac
