// The block geometry of the memory protection controller: blocks of
// 2^(BLK_CFG + 5) bytes, 32 to a table word, BLK_MAX + 1 words. The covered
// size is computed in 64 bits: when it reaches 2^32 the gate covers the
// whole 32-bit space without reduction, and the table holds only the words
// that 32-bit addresses reach (at most 4 Mi words for a legal BLK_CFG).
#pragma once

#include <cstdint>

namespace loom::periph {

struct MpcGeometry {
    uint32_t blockSize;
    uint32_t wordSpan;
    uint32_t wrapSize;  // 0: no reduction
    uint32_t tableWords;
};

// `blkCfg` 0 to 15, `blkMax` 1 to 0x7FFFFFF (the parameters' ranges).
constexpr MpcGeometry mpcGeometry(uint32_t blkCfg, uint32_t blkMax) {
    const uint32_t blockSize = 1u << (blkCfg + 5);
    const uint32_t wordSpan = 32u << (blkCfg + 5);
    const uint64_t covered = (uint64_t{blkMax} + 1) * wordSpan;
    constexpr uint64_t kAddressSpace = uint64_t{1} << 32;
    if (covered < kAddressSpace) return {blockSize, wordSpan, static_cast<uint32_t>(covered), blkMax + 1};
    return {blockSize, wordSpan, 0, static_cast<uint32_t>(kAddressSpace / wordSpan)};
}

}  // namespace loom::periph
