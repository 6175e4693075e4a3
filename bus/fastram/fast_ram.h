// The fast RAM: one process-wide object, registered as "FastRAM", through
// which enabled bus masters reach memory by host pointer instead of sending
// transactions. It serves each 64 MiB storage slab from one slab object whose
// memory is its own or the platform's, obtained on first touch and kept for
// the fast RAM's life, and keeps the global exclusive monitor entries that
// another module of the process writes.
#pragma once

#include "bus/fastram/fast_ram_config.h"
#include "bus/fastram/fast_ram_dmi.h"
#include "bus/fastram/fast_ram_lock.h"
#include "bus/fastram/fast_ram_slab.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace FastRAM {

// One active global exclusive monitor. The writer owns the two opaque areas.
struct GlobalMonitorEntry {
    uint8_t writerHead[8];
    uint64_t address;
    uint32_t size;
    // 0 exempts the entry from clearing by fast RAM writes while
    // match_secure_state is set.
    uint8_t state;
    uint8_t writerTail[19];
};
static_assert(sizeof(GlobalMonitorEntry) == 40, "a monitor entry takes 40 bytes");

inline constexpr size_t kMonitorEntryCount = 16;

// Built in place by ProcessSingleton::Pointer<BusMaster> under
// kFastRAMSingletonName; each bus master holds one reference. Holders call
// getConfig() first (a bus master reads its valid flag before acquiring): the
// registry cannot acquire the record while it builds the fast RAM.
class BusMaster : public Settings {
public:
    // Reads the configuration file that the process record names.
    BusMaster();
    // Reads `configurationFile`: a fast RAM of its own, outside the process
    // registry, for tests and tools.
    explicit BusMaster(const char* configurationFile);
    // Frees the slab objects and the memory the fast RAM mapped itself;
    // platform memory stays untouched.
    ~BusMaster();
    BusMaster(const BusMaster&) = delete;
    BusMaster& operator=(const BusMaster&) = delete;

    // The slab serving `address`, made on first touch (own memory, or
    // platform memory through `user`'s getPlatformDMI); null when no memory
    // could be had, and a later call tries again. The address lies below
    // 2^40 in a storage slab. A present slab is found without a lock.
    StorageSlab* getSlab(uint64_t address, DMI::Master* user) {
        if (StorageSlab* slab = slabs_[address >> kSlabBits].load(std::memory_order_acquire)) return slab;
        return makeSlab(address, user);
    }

    // Active monitor entries, densely packed from the first.
    uint64_t monitorCount() const { return monitorCount_.load(std::memory_order_acquire); }
    // The writer's entry point; false when every entry is in use.
    bool addMonitor(const GlobalMonitorEntry& entry);
    // Removes every entry for which pick(const GlobalMonitorEntry&) is true,
    // moving the last entry into each freed place; returns how many went.
    template <class Pick>
    size_t removeMonitors(Pick&& pick);

private:
    StorageSlab* makeSlab(uint64_t address, DMI::Master* user);
    // Own memory, or the user's platform memory with the storage lock let go
    // around the call out; null when none could be had.
    uint8_t* obtainMemory(uint64_t slabBase, DMI::Master* user, StorageLock& lock);
    // Stores `slab` at `index` and at the slab's place in each alias pair.
    void publish(size_t index, StorageSlab* slab);
    StorageSlab* slabAt(size_t index) const { return slabs_[index].load(std::memory_order_acquire); }

    std::atomic<StorageSlab*> slabs_[kSlabCount] = {};
    // Indices whose slab object this fast RAM made (alias places have none).
    uint64_t allocated_[kSlabCount / 64] = {};
    Mutex monitorMutex_;
    std::atomic<uint64_t> monitorCount_{0};
    GlobalMonitorEntry monitors_[kMonitorEntryCount] = {};
};

template <class Pick>
size_t BusMaster::removeMonitors(Pick&& pick) {
    OptionalLock lock(monitorMutex_, globalMonitorLocking());
    size_t removed = 0;
    uint64_t count = monitorCount_.load(std::memory_order_relaxed);
    for (uint64_t i = 0; i < count;) {
        if (!pick(static_cast<const GlobalMonitorEntry&>(monitors_[i]))) {
            ++i;
            continue;
        }
        monitors_[i] = monitors_[--count];
        monitorCount_.fetch_sub(1, std::memory_order_release);
        ++removed;
    }
    return removed;
}

}  // namespace FastRAM
