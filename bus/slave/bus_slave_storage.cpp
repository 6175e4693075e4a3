// The bus slave's storage: the host buffers it allocates for region storage
// (heap buffers, or one 64 MiB mapping per block when the fast RAM is
// configured), the storage map that owners fill through the provide*Storage
// behaviours, and the creation of pages.
#include <algorithm>
#include <cstring>
#include <new>

#include "bus/fastram/fast_ram_config.h"
#include "bus/slave/bus_slave.h"
#include "framework/schedaccess/tick_conversion.h"
#include "runtime/system_helpers.h"

namespace qfx {

namespace {

constexpr uint64_t kStoragePageMask = MemoryPage::kPageSize - 1;
constexpr uint64_t kBlockOffsetMask = FastRAM::kSlabSize - 1;
constexpr std::size_t kHeapAlignment = 64;
// Buffers of a page or more start on a page, so that the grant of a whole
// page is a page-aligned host pointer (masters keep such grants as regions).
constexpr std::size_t kPageBufferAlignment = MemoryPage::kPageSize;
// Heap buffers are a multiple of 32 bytes with room for one more byte.
constexpr uint64_t kHeapGranule = 32;

// Storage-map kinds: bit 0 read storage, bit 1 write storage.
constexpr int32_t kProvideRead = 1;
constexpr int32_t kProvideWrite = 2;
constexpr int32_t kProvideReadWrite = kProvideRead | kProvideWrite;

}  // namespace

BusSlave::Storage BusSlave::allocateRegionStorage(uint64_t length, uint64_t address,
                                                  bool allowFastRamStorage) {
    if (!allowFastRamStorage || !fastRam_) {
        if (length > UINT64_MAX - kHeapGranule) throw std::bad_array_new_length();
        const uint64_t bytes = (length / kHeapGranule + 1) * kHeapGranule;
        const std::size_t alignment = length >= MemoryPage::kPageSize ? kPageBufferAlignment : kHeapAlignment;
        void* buffer = ::operator new (bytes, std::align_val_t{alignment});
        buffers_.push_back({buffer, bytes, false, alignment});
        return {static_cast<uint8_t*>(buffer), false};
    }
    // Region storage never crosses a block: regions are aligned to their
    // size, which is at most a page.
    const uint64_t number = address >> FastRAM::kSlabBits;
    auto block = blocks_.find(number);
    if (block == blocks_.end()) {
        // Untouched pages of the mapping cost nothing; the fast RAM may take
        // any of its pages, so the block is a full 64 MiB whatever the size.
        auto* bytes = static_cast<uint8_t*>(allocatePages(FastRAM::kSlabSize, kPagesReadWrite));
        if (bytes == nullptr) throw std::bad_alloc();
        buffers_.push_back({bytes, FastRAM::kSlabSize, true, 0});
        if (fillPattern_[0] != 0 || fillPattern_[1] != 0) writeFillPattern(bytes, FastRAM::kSlabSize);
        block = blocks_.emplace(number, bytes).first;
    }
    return {block->second + (address & kBlockOffsetMask), true};
}

void BusSlave::writeFillPattern(uint8_t* bytes, uint64_t length) const {
    std::memcpy(bytes, fillPattern_, sizeof fillPattern_);
    // Doubles the filled part with each copy.
    for (uint64_t filled = sizeof fillPattern_; filled < length; filled *= 2)
        std::memcpy(bytes + filled, bytes, std::min(filled, length - filled));
}

uint64_t BusSlave::storageBytes() const {
    uint64_t total = 0;
    for (const Buffer& buffer : buffers_) total += buffer.bytes;
    return total;
}

MemoryPage& BusSlave::fillTemplate() {
    RegionRecord& templateRegion = fillTemplate_->regionAt(0);
    if (templateRegion.writeStorage == nullptr) {
        // Plain heap, never a fast RAM block: a block at address 0 is page
        // 0's storage.
        uint8_t* fill = allocateStorage(MemoryPage::kPageSize, 0, false);
        writeFillPattern(fill, MemoryPage::kPageSize);
        templateRegion.readStorage = fill;
        templateRegion.writeStorage = fill;
    }
    return *fillTemplate_;
}

MemoryPage* BusSlave::getPage(uint64_t address) {
    const uint64_t base = address & ~kStoragePageMask;
    auto found = pages_.lower_bound(base);
    if (found != pages_.end() && found->first == base) return found->second.get();

    auto page = std::make_unique<MemoryPage>(base, *this);
    page->applyStorage(storage_, true, fillTemplate());
    // The fast RAM may reach the page's storage directly, so the first region
    // gets storage of its own now. A new page holds no grants to revoke.
    if (fastRam_ && page->regionAt(0).writeStorage == nullptr) page->makeWritable(0, true);
    page->applyReadDecisions(readDecisions_);
    page->applyWriteDecisions(writeDecisions_);
    pageSet_.insert(page.get());
    return pages_.emplace_hint(found, base, std::move(page))->second.get();
}

void BusSlave::provideStorage(uint64_t base, uint64_t limit, const uint8_t* storage, int32_t kind,
                              uint64_t readTicks, uint64_t writeTicks) {
    if (limit != 0 && limit <= base) return;
    // Withdrawn storage has no offset, so the range merges again with
    // storage that was never provided.
    const StorageRegion value{
        storage != nullptr ? kind : 0,
        storage != nullptr ? static_cast<int64_t>(reinterpret_cast<uintptr_t>(storage) - base) : 0, readTicks,
        writeTicks};
    const StorageMap before = storage_;
    storage_.assignBelow(base, limit, value);

    const auto end = limit == 0 ? pages_.end() : pages_.lower_bound(limit);
    for (auto page = pages_.lower_bound(base & ~kStoragePageMask); page != end; ++page)
        page->second->applyStorage(storage_, false, fillTemplate(), &before);
}

uint64_t BusSlave::latencyTicks(double seconds) const {
    return loom::secondsToTicks(seconds, context_);
}

void BusSlave::provideReadStorage(unsigned long base, unsigned long limit, const unsigned char* storage) {
    provideStorage(base, limit, storage, kProvideRead, 0, 0);
}

void BusSlave::provideReadStorageEx(unsigned long base, unsigned long limit, const unsigned char* storage,
                                    double readLatency) {
    provideStorage(base, limit, storage, kProvideRead, latencyTicks(readLatency), 0);
}

void BusSlave::provideWriteStorage(unsigned long base, unsigned long limit, unsigned char* storage) {
    provideStorage(base, limit, storage, kProvideWrite, 0, 0);
}

void BusSlave::provideWriteStorageEx(unsigned long base, unsigned long limit, unsigned char* storage,
                                     double writeLatency) {
    provideStorage(base, limit, storage, kProvideWrite, 0, latencyTicks(writeLatency));
}

void BusSlave::provideReadWriteStorage(unsigned long base, unsigned long limit, unsigned char* storage) {
    provideStorage(base, limit, storage, kProvideReadWrite, 0, 0);
}

void BusSlave::provideReadWriteStorageEx(unsigned long base, unsigned long limit, unsigned char* storage,
                                         double readLatency, double writeLatency) {
    provideStorage(base, limit, storage, kProvideReadWrite, latencyTicks(readLatency),
                   latencyTicks(writeLatency));
}

}  // namespace qfx
