// A bus-map change reported by a mapping's slave, in target addresses,
// passed upstream as the source ranges it affects: every repetition of the
// target window inside the mapping's range, less what later mappings shadow.
#include <algorithm>

#include "bus/interconnect/bus_decoder.h"

namespace qfx {

namespace {

constexpr uint64_t kAddressSpaceEnd = ~uint64_t{0};

// a + b, or the end of the address space when that would wrap.
uint64_t addClamped(uint64_t a, uint64_t b) {
    uint64_t sum;
    return __builtin_add_overflow(a, b, &sum) ? kAddressSpaceEnd : sum;
}

}  // namespace

void BusDecoder::translateBusMapChange(BusMapping& changed, uint64_t address, uint64_t size) {
    // Copied: the mapping may be removed while the change is announced.
    BusMapping* const mapping = &changed;
    const uint64_t start = mapping->start;
    const uint64_t end = mapping->end;
    const uint64_t windowBase = mapping->targetBase;
    const uint64_t windowSize = mapping->targetSize;

    // Ends that may lie at 2^64, one past the top address: a window or a
    // change that ends at the top keeps its last byte.
    using Wide = unsigned __int128;
    constexpr Wide kPastTop = Wide{1} << 64;
    const Wide windowEnd = windowSize == 0 ? kPastTop : Wide{windowBase} + windowSize;
    const Wide changeEnd = Wide{address} + size;
    const uint64_t lo = std::max(address, windowBase);
    const Wide hi = std::min(changeEnd, windowEnd);
    if (lo >= hi) return;
    const uint64_t offLo = lo - windowBase;
    // At most the window's size, or 2^64 - 1 offsets past a base of 0 without a wrap.
    const uint64_t offHi = static_cast<uint64_t>(std::min<Wide>(hi - windowBase, kAddressSpaceEnd));
    const bool wholeWindow = address <= windowBase && windowEnd <= changeEnd;

    // Offsets into the range, which no sum below can carry past its end. A
    // range that holds none of the changed bytes (one smaller than its
    // window, a range that ends where the change begins) announces nothing.
    if (end <= start) return;
    const uint64_t length = end - start;
    if (offLo >= length) return;
    uint64_t lengthHi;
    if (wholeWindow) {
        lengthHi = length;
    } else if (windowSize == 0) {
        lengthHi = std::min(length, offHi);
    } else {
        // Up to the changed bytes of the last repetition that reaches them.
        const uint64_t lastRepetition = (length - 1 - offLo) / windowSize * windowSize;
        lengthHi = std::min(length, addClamped(lastRepetition, offHi));
    }
    const uint64_t sourceLo = start + offLo;
    const uint64_t sourceHi = start + lengthHi;
    // Tested last: most changes that reach a mapping miss its window.
    if (slave_.connector.busMapChanged.isUnbound()) return;

    // Only mappings listed after this one shadow it; every listed one
    // shadows the default. Held over every pass: the mapping stays alive and
    // a listed one keeps its slot (a removal only empties it), so one scan
    // from the last entry down to the mapping finds both its shadows and
    // whether it is still there. A mapping removed meanwhile announces no more.
    Walk walk(*this);
    std::size_t slot = 0;  // set by each pass's scan
    auto stillMapped = [this, mapping, &slot]() {
        return mapping == default_ || (slot < mappings_.size() && mappings_[slot] == mapping);
    };
    for (uint64_t cur = sourceLo; cur < sourceHi;) {
        uint64_t lim = sourceHi;
        slot = mappings_.size();
        while (slot-- > 0) {
            const BusMapping* other = mappings_[slot];
            if (other == mapping) break;
            if (other == nullptr || other->start >= lim || other->end <= cur) continue;
            if (other->start > cur)
                lim = other->start;
            else
                cur = lim = other->end;
        }
        if (!stillMapped()) return;
        if (cur < lim) {
            if (wholeWindow || windowSize == 0) {
                announce(cur, lim - cur);
            } else {
                // Each repetition of the window that meets [cur, lim).
                for (uint64_t r = start + (cur - start) / windowSize * windowSize;; r += windowSize) {
                    const uint64_t x = std::max(cur, addClamped(r, offLo));
                    if (x >= lim) break;
                    const uint64_t y = std::min(lim, addClamped(r, offHi));
                    if (x < y) {
                        if (!stillMapped()) return;
                        announce(x, y - x);
                    }
                    if (lim - r <= windowSize) break;
                }
            }
        }
        cur = lim;
    }
}

}  // namespace qfx
