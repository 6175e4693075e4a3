/*
 * Keeps the fast RAM's settings: which slabs of the address space are storage, which ranges alias
 * each other, which masters are enabled, and whether tracing is on. Range requests are checked
 * first and refused with a message on stderr, then applied slab by slab under the storage lock.
 * Adding an alias also makes both of its ranges storage. Turning tracing on prints the
 * configuration.
 */
#include "bus/fastram/fast_ram_config.h"

#include <algorithm>
#include <cstring>
#include <iostream>

namespace FastRAM {

namespace {

constexpr const char* kMonitorPrefix = "FastRAM:   GlobalMonitor.";

// Addresses print as two halves, so 0x1280000000 shows as 0x12_80000000.
unsigned long high32(uint64_t value) {
    return value >> 32;
}
unsigned long low32(uint64_t value) {
    return value & 0xffffffffu;
}

bool reportStorageError(const char* text) {
    std::fprintf(stderr, "FastRAM: ERROR in Storage - %s\n", text);
    return false;
}

}  // namespace

Settings::Settings(size_t ownerSize) : ownerSize_(ownerSize) {
    storageMutex_.init();
}

Settings::~Settings() {
    storageMutex_.destroy();
}

bool Settings::setStorage(uint64_t base, uint64_t size, bool add) {
    if (base % kSlabSize != 0) return reportStorageError("range base must be aligned to slab size");
    if (size % kSlabSize != 0) return reportStorageError("range size must be aligned to slab size");
    if (size == 0) return reportStorageError("range cannot be empty");
    if (base >= kAddressSpaceSize) return reportStorageError("range base outside of address space size");
    // Compared without forming base + size, which could wrap.
    if (size > kAddressSpaceSize - base)
        return reportStorageError("range size outside of address space size");

    // Inclusive, so a range of exactly one slab gives the loop below the same first and last index
    // and it runs once.
    const uint64_t last = base + size - 1;
    bool changed = false;
    {
        StorageLock lock(*this);
        for (uint64_t slab = base / kSlabSize; slab <= last / kSlabSize; ++slab) {
            // Compared before the overwrite, so adding a range that is already storage traces
            // nothing.
            changed |= storage_[slab] != add;
            storage_[slab] = add;
        }
    }
    if (changed && trace_) {
        std::printf("FastRAM: %s range 0x%02lx_%08lx...%02lx_%08lx\n", add ? "Add" : "Remove", high32(base),
                    low32(base), high32(last), low32(last));
    }
    return true;
}

bool Settings::addAlias(uint64_t base1, uint64_t base2, uint64_t size) {
    if (base1 % kSlabSize != 0 || base2 % kSlabSize != 0)
        return reportStorageError("aliased range bases must be aligned to slab size");
    if (size % kSlabSize != 0) return reportStorageError("aliased range size must be aligned to slab size");
    const uint64_t slabs = size / kSlabSize;
    // Sorting the bases makes (a, b) and (b, a) the same entry, which the duplicate search below
    // relies on.
    const uint64_t lower = std::min(base1, base2) / kSlabSize;
    const uint64_t higher = std::max(base1, base2) / kSlabSize;
    if (higher + slabs > kSlabCount) return reportStorageError("aliased range overflows address space size");
    // Ranges may touch but not overlap: with lower 2 and higher 5, three slabs pass (5 > 5 is
    // false) and four are refused.
    if (slabs == 0 || lower == higher || lower + slabs > higher)
        return reportStorageError("aliased ranges cannot be empty, equal or overlapping");

    // setStorage takes the storage lock itself, so both calls come before the lock below.
    setStorage(base1, size, true);
    setStorage(base2, size, true);

    {
        StorageLock lock(*this);
        const AliasEntry entry{lower, higher, slabs};
        const auto same = [&](const AliasEntry& e) {
            return e.lowerBase == entry.lowerBase && e.higherBase == entry.higherBase &&
                   e.slabs == entry.slabs;
        };
        // Repeating a known alias succeeds without using another entry, even when the table is
        // full, because this test comes first.
        if (std::any_of(aliases_, aliases_ + aliasCount_, same)) return true;
        if (aliasCount_ == kAliasCount) {
            lock.unlock();
            return reportStorageError("alias range table full");
        }
        aliases_[aliasCount_++] = entry;
    }
    if (trace_) {
        const uint64_t last1 = base1 + size - 1;
        const uint64_t last2 = base2 + size - 1;
        std::printf("FastRAM: Alias range 0x%02lx_%08lx...%02lx_%08lx <=> 0x%02lx_%08lx...%02lx_%08lx\n",
                    high32(base1), low32(base1), high32(last1), low32(last1), high32(base2), low32(base2),
                    high32(last2), low32(last2));
    }
    return true;
}

void Settings::setTrace(bool on) {
    if (trace_ == on) return;
    if (trace_) std::puts("FastRAM: Trace disabled");
    trace_ = on;
    if (!on) return;
    // The fixed sizes print once per object; the lines after this block print each time tracing is
    // turned on.
    if (!reportPrinted_) {
        std::puts("FastRAM: CONSTRUCTED");
        std::printf("FastRAM: Address space size = %zu bits\n", size_t{kAddressBits});
        std::printf("FastRAM: Slab size          = %zu Mb\n", size_t{kSlabSize >> 20});
        std::printf("FastRAM: Page size          = %zu kb\n", size_t{kPageSize >> 10});
        reportPrinted_ = true;
    }
    std::printf("FastRAM: Singleton size     = %zu kb\n", ownerSize_ / 1024);
    std::printf("FastRAM: Default GlobalMonitor configuration...\n");
    // The monitor prints through std::cout, so printf's buffer is flushed first to keep the lines
    // in order.
    std::fflush(stdout);
    globalMonitor_.print(std::cout, kMonitorPrefix);
    std::cout.flush();
}

bool Settings::addMasterId(const char* id) {
    if (masterIdCount_ == kMasterIdCount) {
        std::fputs("FastRAM: ERROR - too many master ids\n", stderr);
        return false;
    }
    char* entry = masterIds_[masterIdCount_++];
    std::strncpy(entry, id, kMasterIdSize - 1);
    // strncpy leaves no terminator when the id fills the space; longer ids are cut to
    // kMasterIdSize - 1 characters.
    entry[kMasterIdSize - 1] = '\0';
    return true;
}

// An id matches anywhere in the name, so "cpu" enables "top.cpu0"; with no ids added, every master
// is disabled.
bool Settings::masterEnabled(const char* componentName) const {
    for (size_t i = 0; i < masterIdCount_; ++i) {
        const char* id = masterIds_[i];
        if (std::strcmp(id, kAllMasters) == 0 || std::strstr(componentName, id) != nullptr) return true;
    }
    if (trace_) std::printf("FastRAM: Disable master '%s'\n", componentName);
    return false;
}

}  // namespace FastRAM
