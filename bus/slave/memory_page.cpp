#include "bus/slave/memory_page.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "bus/slave/bus_slave.h"

namespace qfx {

// File-local helpers, in a namespace of their own so that no other file of
// the (unity-built) library sees their names.
namespace page_shape {
namespace {

// "DMI_BUS_SLAVE" operations of the storage side.
constexpr uint32_t kClear = 4;
constexpr uint32_t kSetStorage = 5;

constexpr uint64_t kLastOffset = MemoryPage::kPageSize - 1;

loom::range_t<uint64_t> wholePage(const MemoryPage& page) {
    return {page.base(), page.base() + kLastOffset};
}

// Whether `upper` is the storage that follows `lower`, `bytes` further on;
// never for absent storage.
bool continues(const void* lower, const void* upper, uint64_t bytes) {
    return lower != nullptr && upper != nullptr &&
           reinterpret_cast<uintptr_t>(lower) + bytes == reinterpret_cast<uintptr_t>(upper);
}

// Trailing zero bits of a page offset, 0 counting as the whole page.
uint32_t alignmentShift(uint64_t offset) {
    offset &= kLastOffset;
    return offset == 0 ? MemoryPage::kPageBits : static_cast<uint32_t>(__builtin_ctzll(offset));
}

// One direction of a region, so that the read and write twins share code.
struct Side {
    const void* (*storage)(const RegionRecord&);
    uint32_t (*decision)(const RegionRecord&);
    void (*setDecision)(RegionRecord&, uint32_t);
};
constexpr Side kRead{
    [](const RegionRecord& r) -> const void* { return r.readStorage; },
    [](const RegionRecord& r) { return r.readDecision(); },
    [](RegionRecord& r, uint32_t mode) { r.setReadDecision(mode); },
};
constexpr Side kWrite{
    [](const RegionRecord& r) -> const void* { return r.writeStorage; },
    [](const RegionRecord& r) { return r.writeDecision(); },
    [](RegionRecord& r, uint32_t mode) { r.setWriteDecision(mode); },
};

// The run of regions around `offset` that are memory on the `own` side in
// contiguous storage; `other` goes along while it is the same.
MemoryPage::Run runAt(const MemoryPage& page, uint32_t offset, const Side& own, const Side& other) {
    if (!page.hasTable()) return {wholePage(page), other.decision(page.wholePage()) == DO_DATA_ACCESS};
    const uint64_t bytes = uint64_t{1} << page.shift();
    uint32_t first = offset >> page.shift();
    uint32_t last = first;
    bool otherToo = other.decision(page.regionAt(first)) == DO_DATA_ACCESS;
    // Whether region `added`, one of the neighbours `lower` and `upper`,
    // joins the run.
    auto joins = [&](uint32_t lower, uint32_t upper, uint32_t added) {
        const RegionRecord& below = page.regionAt(lower);
        const RegionRecord& above = page.regionAt(upper);
        const RegionRecord& joining = page.regionAt(added);
        if (own.decision(joining) != DO_DATA_ACCESS ||
            !continues(own.storage(below), own.storage(above), bytes))
            return false;
        if (other.decision(joining) != DO_DATA_ACCESS ||
            !continues(other.storage(below), other.storage(above), bytes))
            otherToo = false;
        return true;
    };
    while (first > 0 && joins(first - 1, first, first - 1)) --first;
    while (last + 1 < page.regionCount() && joins(last, last + 1, last + 1)) ++last;
    return {{page.base() + (uint64_t{first} << page.shift()),
             page.base() + ((uint64_t{last} + 1) << page.shift()) - 1},
            otherToo};
}

// Sets one side's decision of every region from a decision map, splitting
// the page where the map has a boundary inside it.
void applyDecisions(MemoryPage& page, const DecisionMap& map, const Side& side) {
    const uint64_t base = page.base();
    if (!page.hasTable() && !map.boundaryWithin(base, base + kLastOffset)) {
        side.setDecision(page.regionAt(0), map.covering(base)->second);
        return;
    }
    page.splitTo(map.granularity(base));
    auto entry = map.covering(base);
    const auto end = map.entries().end();
    for (uint32_t i = 0; i < page.regionCount(); ++i) {
        const uint64_t start = base + (uint64_t{i} << page.shift());
        for (auto next = std::next(entry); next != end && next->first <= start; ++next) entry = next;
        side.setDecision(page.regionAt(i), entry->second);
    }
}

// Emits CLEAR over every region of [first, last] (page offsets taken modulo
// the page) and revokes the channels of those that carry `attached`.
template <typename Endpoint>
void revokeSide(MemoryPage& page, uint64_t first, uint64_t last, uint16_t attached, uint16_t cleared,
                Endpoint& endpoint) {
    const uint32_t lo = static_cast<uint32_t>(first & kLastOffset) >> page.shift();
    const uint32_t hi = static_cast<uint32_t>(last & kLastOffset) >> page.shift();
    const uint64_t bytes = uint64_t{1} << page.shift();
    for (uint32_t i = lo; i <= hi; ++i) {
        const uint64_t start = page.base() + i * bytes;
        page.traceDirectAccess(kClear, start, static_cast<uint32_t>(bytes), nullptr);
        RegionRecord& r = page.regionAt(i);
        if (!r.has(attached)) continue;
        r.flags &= static_cast<uint16_t>(~cleared);
        endpoint.revokeChannels(start, start + bytes - 1);
    }
}

void markAttached(MemoryPage& page, loom::range_t<uint64_t> range, uint16_t mark) {
    const loom::range_t<uint64_t> inPage = loom::intersect(range, wholePage(page));
    if (inPage.empty()) return;
    // A page that has a table keeps it, also for a mark over the whole page:
    // every region is marked and none loses the contents it holds.
    page.splitTo(std::min(alignmentShift(inPage.first), alignmentShift(inPage.last + 1)));
    const uint32_t lo = static_cast<uint32_t>(inPage.first - page.base()) >> page.shift();
    const uint32_t hi = static_cast<uint32_t>(inPage.last - page.base()) >> page.shift();
    for (uint32_t i = lo; i <= hi; ++i) page.regionAt(i).flags |= mark;
}

}  // namespace
}  // namespace page_shape

MemoryPage::MemoryPage(uint64_t base, BusSlave& slave)
    : base_(base), slave_(&slave), readEndpoint_(*this), writeEndpoint_(*this) {}

MemoryPage::~MemoryPage() = default;

loom::range_t<uint64_t> MemoryPage::regionRange(uint32_t offset) const {
    if (!hasTable()) return page_shape::wholePage(*this);
    const uint64_t first = base_ + ((offset & page_shape::kLastOffset) >> shift_ << shift_);
    return {first, first + (uint64_t{1} << shift_) - 1};
}

void MemoryPage::splitTo(uint32_t shift) {
    if (shift >= shift_) return;
    const uint32_t pieces = 1u << (shift_ - shift);
    const uint64_t pieceBytes = uint64_t{1} << shift;
    auto table = std::make_unique<RegionRecord[]>(std::size_t{1} << (kPageBits - shift));
    for (uint32_t old = 0; old < regionCount(); ++old) {
        const RegionRecord& from = regionAt(old);
        for (uint32_t j = 0; j < pieces; ++j) {
            RegionRecord& to = table[old * pieces + j];
            to = from;
            if (from.readStorage != nullptr) to.readStorage = from.readStorage + j * pieceBytes;
            if (from.writeStorage != nullptr) to.writeStorage = from.writeStorage + j * pieceBytes;
        }
    }
    table_ = std::move(table);
    shift_ = shift;
}

void MemoryPage::applyStorage(const StorageMap& now, bool useFill, const MemoryPage& fillTemplate,
                              const StorageMap* before) {
    const uint8_t* fill = fillTemplate.regionAt(0).readStorage;
    const bool uniform = !hasTable() && !now.boundaryWithin(base_, base_ + page_shape::kLastOffset);
    if (!uniform) {
        if (!hasTable() && useFill) {
            whole_.readStorage = fill;
            whole_.flags |= region::SHARED_READ;
        }
        splitTo(now.granularity(base_));
    }
    auto entry = now.covering(base_);
    const auto end = now.entries().end();
    const uint64_t bytes = uint64_t{1} << shift_;
    for (uint32_t i = 0; i < regionCount(); ++i) {
        const uint64_t start = base_ + i * bytes;
        const uint64_t last = start + bytes - 1;
        for (auto next = std::next(entry); next != end && next->first <= start; ++next) entry = next;
        const StorageRegion& storage = entry->second;
        const uint64_t host = start + static_cast<uint64_t>(storage.offset);
        traceDirectAccess(page_shape::kSetStorage, start, static_cast<uint32_t>(bytes),
                          reinterpret_cast<const void*>(host));

        // A side that the old map provided and the new one does not is
        // withdrawn: neither a grant nor a pointer keeps using it, and a
        // withdrawn read side reads the fill until the next write.
        const int32_t withdrawn =
            before != nullptr ? before->covering(start)->second.kind & ~storage.kind : 0;
        if ((uniform && storage.kind != 0) || (withdrawn & 1)) {
            revokeRead(start, last);
            revokeWrite(start, last);
        } else if (withdrawn & 2) {
            revokeWrite(start, last);
        }
        RegionRecord& r = regionAt(i);
        if (withdrawn & 1) r.readStorage = nullptr;
        if (withdrawn) r.writeStorage = nullptr;

        if (storage.kind & 1) {
            r.readStorage = reinterpret_cast<const uint8_t*>(host);
            r.flags &= ~region::SHARED_READ;
        }
        if (storage.kind & 2) r.writeStorage = reinterpret_cast<uint8_t*>(host);
        // Kind 0 keeps what the region holds (the fill, or storage of its
        // own); a region left without read storage (never given any, or
        // given write storage only) reads the fill until its first write.
        if (!(storage.kind & 1) && r.readStorage == nullptr) {
            r.readStorage = fill + (start - base_);
            r.flags |= region::SHARED_READ;
        }
        r.readLatency = storage.readLatency;
        r.writeLatency = storage.writeLatency;
    }
}

void MemoryPage::revokeRead(uint64_t first, uint64_t last) {
    page_shape::revokeSide(*this, first, last, region::READ_ATTACHED,
                           region::READ_ATTACHED | region::REVOKE_ON_WRITE, readEndpoint_);
}

void MemoryPage::revokeWrite(uint64_t first, uint64_t last) {
    page_shape::revokeSide(*this, first, last, region::WRITE_ATTACHED, region::WRITE_ATTACHED,
                           writeEndpoint_);
}

bool MemoryPage::collapseIfLossless(const DecisionMap& reads, const DecisionMap& writes) {
    const uint64_t last = base_ + page_shape::kLastOffset;
    if (!hasTable() || reads.boundaryWithin(base_, last) || writes.boundaryWithin(base_, last)) return false;
    const RegionRecord& first = table_[0];
    const uint64_t bytes = uint64_t{1} << shift_;
    // Each side is absent everywhere, or each region's storage follows its
    // lower neighbour's.
    auto follows = [&](const void* sideOfFirst, const void* below, const void* here) {
        return sideOfFirst == nullptr ? here == nullptr : page_shape::continues(below, here, bytes);
    };
    for (uint32_t i = 1; i < regionCount(); ++i) {
        const RegionRecord& below = table_[i - 1];
        const RegionRecord& r = table_[i];
        if (!follows(first.readStorage, below.readStorage, r.readStorage) ||
            !follows(first.writeStorage, below.writeStorage, r.writeStorage) ||
            r.has(region::SHARED_READ) != first.has(region::SHARED_READ) ||
            r.readLatency != first.readLatency || r.writeLatency != first.writeLatency)
            return false;
    }
    revokeRead(base_, last);
    revokeWrite(base_, last);
    RegionRecord single = table_[0];
    single.flags = static_cast<uint16_t>(single.flags & region::SHARED_READ);
    single.setReadDecision(table_[0].readDecision());
    single.setWriteDecision(table_[0].writeDecision());
    whole_ = single;
    table_.reset();
    shift_ = kPageBits;
    return true;
}

void MemoryPage::makeWritable(uint32_t offset, bool allowFastRamStorage) {
    const loom::range_t<uint64_t> range = regionRange(offset);
    const uint64_t bytes = range.last - range.first + 1;
    if (regionOf(offset).has(region::SHARED_READ)) {
        clearRegion(offset);
        traceDirectAccess(page_shape::kClear, range.first, static_cast<uint32_t>(bytes), nullptr);
        RegionRecord& r = regionOf(offset);
        if (r.has(region::WRITE_ATTACHED)) {
            r.flags &= ~region::WRITE_ATTACHED;
            writeEndpoint_.revokeChannels(range.first, range.last);
        }
    }
    // Block storage already holds the fill pattern or what the fast RAM
    // wrote there, so it is taken as it is.
    const BusSlave::Storage storage = slave_->allocateRegionStorage(bytes, range.first, allowFastRamStorage);
    RegionRecord& r = regionOf(offset);
    if (r.has(region::SHARED_READ)) {
        if (!storage.inBlock && r.readStorage != nullptr) std::memcpy(storage.pointer, r.readStorage, bytes);
        r.readStorage = storage.pointer;
        r.flags &= ~region::SHARED_READ;
    } else {
        if (!storage.inBlock) std::memset(storage.pointer, 0, bytes);
        if (r.readStorage == nullptr) r.readStorage = storage.pointer;
    }
    if (r.writeStorage == nullptr) r.writeStorage = storage.pointer;
}

void MemoryPage::applyReadDecisions(const DecisionMap& reads) {
    page_shape::applyDecisions(*this, reads, page_shape::kRead);
}

void MemoryPage::applyWriteDecisions(const DecisionMap& writes) {
    page_shape::applyDecisions(*this, writes, page_shape::kWrite);
}

MemoryPage::Run MemoryPage::readRunAt(uint32_t offset) const {
    return page_shape::runAt(*this, offset, page_shape::kRead, page_shape::kWrite);
}

MemoryPage::Run MemoryPage::writeRunAt(uint32_t offset) const {
    return page_shape::runAt(*this, offset, page_shape::kWrite, page_shape::kRead);
}

void MemoryPage::markReadAttached(loom::range_t<uint64_t> range) {
    page_shape::markAttached(*this, range, region::READ_ATTACHED);
}

void MemoryPage::markWriteAttached(loom::range_t<uint64_t> range) {
    page_shape::markAttached(*this, range, region::WRITE_ATTACHED);
}

void MemoryPage::clearRegion(uint32_t offset) {
    const loom::range_t<uint64_t> range = regionRange(offset);
    revokeRead(range.first, range.last);
}

void MemoryPage::traceDirectAccess(uint32_t operation, uint64_t address, uint32_t size, const void* storage) {
    slave_->traceDirectAccess(operation, address, size, reinterpret_cast<uintptr_t>(storage));
}

}  // namespace qfx
