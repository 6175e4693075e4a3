// The bus slave's address maps: the read and write decision maps and the
// storage map. Each is an ordered map from a start address to a value that
// holds up to the next entry's start (the last entry up to the top of the
// 64-bit space); there is always an entry at 0, and neighbours that count as
// equal are merged.
#pragma once

#include <cstdint>
#include <functional>
#include <map>

namespace qfx {

template <typename T, typename Same = std::equal_to<T>>
class IntervalMap {
public:
    using Map = std::map<uint64_t, T>;

    explicit IntervalMap(const T& initial) : entries_{{0, initial}} {}

    // Sets [first, last] to `value`; a last of all ones reaches the top of the
    // address space, and a range with last < first changes nothing. The part
    // of the old value above the range keeps its entry (with all its fields);
    // a range that continues an equal predecessor merges into it, so the
    // predecessor's entry, fields and all, stays as it was.
    void assign(uint64_t first, uint64_t last, const T& value);

    // The entry that holds `address`: the last one starting at or below it.
    typename Map::const_iterator covering(uint64_t address) const;
    // Whether an entry starts within (lo, hi].
    bool boundaryWithin(uint64_t lo, uint64_t hi) const;
    // The coarsest shift g (0 to 12) such that every entry starting inside the
    // 4 KiB page at `pageBase` starts on a multiple of 2^g: the region size
    // that the page needs to follow this map.
    uint32_t granularity(uint64_t pageBase) const;

    const Map& entries() const { return entries_; }

private:
    Map entries_;
};

// Decision maps hold `accessMode` values (any value up to 15 may be stored).
using DecisionMap = IntervalMap<uint32_t>;

// Where the storage of a range comes from. Kind: 0 none of its own, 1 read,
// 2 write, 3 read and write. Host address = slave address + offset.
// Latencies are per byte, in scheduler ticks.
struct StorageRegion {
    int32_t kind = 0;
    int64_t offset = 0;
    uint64_t readLatency = 0;
    uint64_t writeLatency = 0;
};

// Two storage regions are the same storage when their kind and offset agree;
// latencies do not take part in merging.
struct SameStorage {
    bool operator()(const StorageRegion& a, const StorageRegion& b) const {
        return a.kind == b.kind && a.offset == b.offset;
    }
};

class StorageMap : public IntervalMap<StorageRegion, SameStorage> {
public:
    StorageMap() : IntervalMap(StorageRegion{}) {}

    // Sets [base, limit) to `region`; a limit of 0 reaches the top of the
    // address space.
    void assignBelow(uint64_t base, uint64_t limit, const StorageRegion& region) {
        assign(base, limit - 1, region);
    }
};

}  // namespace qfx
