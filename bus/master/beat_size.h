// The size codes the bus carries: beats of 2^size bytes, no larger than a
// 4 KiB page, or -1 for an access without a size. A generator refuses any
// other code before anything is sent, so no shift ever uses it.
#pragma once

#include <cstdint>

namespace qfx {

// The largest beat a page holds: 2^12 bytes.
inline constexpr int32_t kLargestBeatSizeCode = 12;

inline constexpr bool isCarriedSizeCode(int32_t size) {
    return size >= -1 && size <= kLargestBeatSizeCode;
}

// Bytes of `beats` beats of a carried size code; 0 without a size.
inline constexpr uint64_t carriedAccessBytes(int32_t size, uint32_t beats) {
    return size < 0 ? 0 : uint64_t{beats} << size;
}

}  // namespace qfx
