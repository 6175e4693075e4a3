// The view of tag bytes (one per 16-byte granule) that a request carries.
#pragma once

#include <cstdint>

#include "bus/records/range.h"

namespace qfx {

// Index of the 16-byte granule that holds an address.
constexpr uint64_t granuleOf(uint64_t address) {
    return address >> 4;
}

struct MetaDataView {
    // Two bits per permission pair: the lower allows reading, the upper
    // writing; the first pair concerns the tags.
    static constexpr uint64_t READ_BITS = 0x5555555555555555ull;
    static constexpr uint64_t WRITE_BITS = 0xAAAAAAAAAAAAAAAAull;
    static constexpr uint64_t TAG_READ = 1;
    static constexpr uint64_t TAG_WRITE = 2;

    uint8_t* tags = nullptr;  // tag byte of the granule that holds first
    uint64_t first = 1;       // first 1, last 0: empty
    uint64_t last = 0;
    uint64_t permissions = 0;

    void reset() { *this = MetaDataView{}; }
    bool empty() const { return first > last; }
    // Only such a view is narrowed, translated or rebased.
    bool isActive() const { return tags != nullptr && !empty() && permissions != 0; }
    uint8_t* tagPointer(uint64_t address) const { return tags + offsetTo(address); }

    // Narrows the view to a channel's downstream range and moves it into the
    // channel's upstream addresses (upstreamFirst is where downstream.first
    // appears upstream).
    void restrict(loom::range_t<uint64_t> downstream, uint64_t upstreamFirst);
    // A copy over [windowFirst, windowLast] whose tag pointer follows the
    // window's first granule.
    MetaDataView rebase(uint64_t windowFirst, uint64_t windowLast) const;

private:
    // Signed granule distance from first's granule to address's.
    int64_t offsetTo(uint64_t address) const {
        return static_cast<int64_t>(granuleOf(address) - granuleOf(first));
    }
};
static_assert(sizeof(MetaDataView) == 32);

}  // namespace qfx
