/*
 * Keeps a value for each address range by storing only the starts of runs. Assigning rewrites the
 * entries from the range's start to just past its end, and the lookups rely on the entry at 0 that
 * this preserves.
 */
#include "bus/slave/access_maps.h"

#include <algorithm>
#include <iterator>

namespace qfx {

template <typename T, typename Same>
void IntervalMap<T, Same>::assign(uint64_t first, uint64_t last, const T& value) {
    if (last < first) return;
    const Same same;
    if (last == UINT64_MAX) {
        entries_.erase(entries_.upper_bound(first), entries_.end());
    } else {
        const uint64_t above = last + 1;
        // Copied before the erase below, which may remove the entry it comes from.
        const T aboveValue = covering(above)->second;
        // An entry at first survives for the step below, while one at above is removed and put
        // back only if it differs from value. Assigning B to [0x1000, 0x1FFF] in a map of A adds A
        // at 0x2000, then B at 0x1000.
        auto next = entries_.erase(entries_.upper_bound(first), entries_.upper_bound(above));
        if (!same(aboveValue, value)) entries_.emplace_hint(next, above, aboveValue);
    }
    auto at = entries_.find(first);
    if (at == entries_.end()) {
        if (!same(covering(first)->second, value)) entries_.emplace(first, value);
    } else if (first != 0 && same(std::prev(at)->second, value)) {
        entries_.erase(at);
    } else {
        at->second = value;
    }
}

template <typename T, typename Same>
typename IntervalMap<T, Same>::Map::const_iterator IntervalMap<T, Same>::covering(uint64_t address) const {
    // The entry at 0 guarantees that there is a predecessor, even for address 0.
    return std::prev(entries_.upper_bound(address));
}

template <typename T, typename Same>
bool IntervalMap<T, Same>::boundaryWithin(uint64_t lo, uint64_t hi) const {
    auto next = entries_.upper_bound(lo);
    return next != entries_.end() && next->first <= hi;
}

template <typename T, typename Same>
uint32_t IntervalMap<T, Same>::granularity(uint64_t pageBase) const {
    uint32_t shift = 12;
    const uint64_t pageLast = pageBase + 0xFFF;
    for (auto it = entries_.upper_bound(pageBase); it != entries_.end() && it->first <= pageLast; ++it) {
        // The added bit 12 caps the count at 12; an entry at page offset 0x40 gives 6.
        shift = std::min<uint32_t>(shift, __builtin_ctzll((it->first & 0xFFF) | 0x1000));
    }
    return shift;
}

// The member bodies are in this source file, so each value type used elsewhere needs an
// instantiation here.
template class IntervalMap<uint32_t>;
template class IntervalMap<StorageRegion, SameStorage>;

}  // namespace qfx
