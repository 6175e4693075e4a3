/*
 * Narrows, translates and re-windows tag views, moving the tag pointer together with the first
 * address so that both name the same granule.
 */
#include "bus/records/metadata_view.h"

namespace qfx {

void MetaDataView::restrict(loom::range_t<uint64_t> downstream, uint64_t upstreamFirst) {
    if (!isActive()) return;
    const loom::range_t<uint64_t> overlap = loom::intersect(loom::range_t<uint64_t>{first, last}, downstream);
    if (overlap.empty()) {
        first = 1;
        last = 0;
        return;
    }
    // Must precede the change of first, from which offsetTo counts: cutting 0x100 to 0x120
    // advances tags by 2.
    tags += offsetTo(overlap.first);
    const uint64_t shift = upstreamFirst - downstream.first;  // modulo 2^64
    first = overlap.first + shift;
    last = overlap.last + shift;
}

MetaDataView MetaDataView::rebase(uint64_t windowFirst, uint64_t windowLast) const {
    if (!isActive()) return *this;
    MetaDataView copy = *this;
    copy.tags += offsetTo(windowFirst);
    copy.first = windowFirst;
    copy.last = windowLast;
    return copy;
}

}  // namespace qfx
