/*
 * Makes storage slabs on first touch and publishes them in a table that getSlab reads without a
 * lock. A miss there leads to makeSlab, which takes the storage lock, obtains memory from the host
 * or the platform, wraps it in a slab object and stores the pointer at its own index and at its
 * alias places. The destructor walks the same table. The monitor entries are kept apart from this,
 * under a mutex of their own.
 */
#include "bus/fastram/fast_ram.h"

#include "runtime/system_helpers.h"

#include <cstdio>

namespace FastRAM {

namespace {

// Subtracts rather than adding firstSlab and slabs, so no sum can overflow; the first test keeps
// the difference from wrapping below zero.
bool slabInRange(size_t index, uint64_t firstSlab, uint64_t slabs) {
    return index >= firstSlab && index - firstSlab < slabs;
}

}  // namespace

BusMaster::BusMaster() : BusMaster(getConfig().fileName()) {}

BusMaster::BusMaster(const char* configurationFile) : Settings(sizeof(BusMaster)) {
    monitorMutex_.init();
    readConfiguration(configurationFile);
}

BusMaster::~BusMaster() {
    if (tracing()) std::puts("FastRAM: DESTRUCT");
    for (size_t index = 0; index < kSlabCount; ++index) {
        uint64_t& word = allocated_[index / 64];
        const uint64_t bit = uint64_t{1} << (index % 64);
        // Alias places hold the same pointer but have no bit, so each slab is destroyed once. Its
        // pages go first, because their address is read from the slab object.
        if (word & bit) {
            StorageSlab* slab = slabAt(index);
            if (allocateRam()) freePages(slab->memory(), kSlabSize);
            StorageSlab::destroy(slab);
            word &= ~bit;
        }
        slabs_[index].store(nullptr, std::memory_order_relaxed);
    }
    monitorMutex_.destroy();
}

StorageSlab* BusMaster::makeSlab(uint64_t address, DMI::Master* user) {
    // An address of 0x0D001000 gives index 3, whose slab starts at 0x0C000000.
    const size_t index = address >> kSlabBits;
    StorageLock lock(*this);
    // Looks again under the lock, since another caller may have made the slab after getSlab found
    // the place empty.
    if (StorageSlab* present = slabAt(index)) return present;

    const uint64_t base = uint64_t{index} << kSlabBits;
    if (tracing()) std::printf("FastRAM: Get DMI for %010lx[0x%lx]\n", base, kSlabSize);
    uint8_t* memory = obtainMemory(base, user, lock);
    // Another caller may have made the slab while the lock was let go; its
    // memory serves, and the platform pointer just obtained is dropped.
    if (StorageSlab* present = slabAt(index)) return present;
    if (tracing() && !allocateRam())
        std::printf("FastRAM: Got platform DMI => %p\n", static_cast<void*>(memory));
    StorageSlab* slab = memory ? StorageSlab::create(memory, threadSafe()) : nullptr;
    if (!slab) {
        if (memory && allocateRam()) freePages(memory, kSlabSize);
        std::fprintf(stderr, "FastRAM: ERROR in Storage - %s\n", "failed to gain DMI");
        return nullptr;
    }
    allocated_[index / 64] |= uint64_t{1} << (index % 64);
    publish(index, slab);
    if (tracing()) std::printf("FastRAM: Slab ready 0x%010lx...%010lx\n", base, base + kSlabSize - 1);
    return slab;
}

uint8_t* BusMaster::obtainMemory(uint64_t slabBase, DMI::Master* user, StorageLock& lock) {
    if (allocateRam()) {
        auto* memory = static_cast<uint8_t*>(allocatePages(kSlabSize, kPagesReadWrite));
        if (memory && tracing()) std::printf("FastRAM: Allocated memory => %p\n", static_cast<void*>(memory));
        return memory;
    }
    // The lock is not held while control is outside this module, so the table may have changed by
    // the time this returns and the caller must look again.
    lock.unlock();
    uint8_t* memory = user->getPlatformDMI(slabBase, kSlabSize);
    lock.lock();
    return memory;
}

void BusMaster::publish(size_t index, StorageSlab* slab) {
    // The release store pairs with the acquire load in getSlab: whoever sees the pointer also sees
    // the finished slab object.
    slabs_[index].store(slab, std::memory_order_release);
    for (size_t i = 0; i < aliasCount(); ++i) {
        const AliasEntry& pair = alias(i);
        // For bases 0x10 and 0x40 with 4 slabs the distance is 0x30: a slab made at 0x12 is also
        // stored at 0x42, and one made at 0x41 also at 0x11.
        const uint64_t distance = pair.higherBase - pair.lowerBase;
        if (slabInRange(index, pair.lowerBase, pair.slabs))
            slabs_[index + distance].store(slab, std::memory_order_release);
        else if (slabInRange(index, pair.higherBase, pair.slabs))
            slabs_[index - distance].store(slab, std::memory_order_release);
    }
}

bool BusMaster::addMonitor(const GlobalMonitorEntry& entry) {
    OptionalLock lock(monitorMutex_, globalMonitorLocking());
    const uint64_t count = monitorCount_.load(std::memory_order_relaxed);
    if (count == kMonitorEntryCount) return false;
    // The entry is filled before the count grows, so a reader that acquires the new count finds it
    // complete.
    monitors_[count] = entry;
    monitorCount_.store(count + 1, std::memory_order_release);
    return true;
}

}  // namespace FastRAM
