// The picks of what a full channel cache or address map drops: pseudo-random
// (xorshift), so that a master's pattern of accesses cannot keep meeting the
// pick, and repeated from run to run.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qfx {

class DropPick {
public:
    // An index below `count`, which is not 0.
    std::size_t below(std::size_t count) {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return static_cast<std::size_t>(state_ % count);
    }

private:
    uint64_t state_ = 0x9E3779B97F4A7C15;  // any value but 0
};

}  // namespace qfx
