// The block geometry of the secure control block's flash and SRAM gating:
// from the block-size configuration c, blocks of 2^(c + 5) bytes, 32 to a
// table word, as many words as cover a 4 MiB window. The block accepts c up
// to BLOCK_CFG_LARGEST (one word of 4 MiB): from 13 up the table would have
// no word, and at 26 the word span is 0 in 32 bits.
#pragma once

#include <cstdint>

namespace loom::periph::secctrl {

constexpr uint32_t GATING_WINDOW = 0x400000;
constexpr uint32_t BLOCK_CFG_LARGEST = 12;

struct GatingGeometry {
    uint32_t blockSize;
    uint32_t wordSpan;
    uint32_t tableWords;
    uint32_t blockMax;  // the index of the last table word
};

// `blockCfg` 0 to BLOCK_CFG_LARGEST.
constexpr GatingGeometry gatingGeometry(uint32_t blockCfg) {
    const uint32_t blockSize = 1u << (blockCfg + 5);
    const uint32_t wordSpan = 32 * blockSize;
    return {blockSize, wordSpan, GATING_WINDOW / wordSpan, (GATING_WINDOW >> (blockCfg + 10)) - 1};
}

static_assert(gatingGeometry(3).blockMax == 511 && gatingGeometry(3).tableWords == 512);
static_assert(gatingGeometry(BLOCK_CFG_LARGEST).tableWords == 1 &&
              gatingGeometry(BLOCK_CFG_LARGEST).blockMax == 0);

}  // namespace loom::periph::secctrl
