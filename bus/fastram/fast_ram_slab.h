// One slab of fast RAM memory: the host memory behind 2^SlabBits bytes of the
// address space and, for each of its 2^PageBits-byte pages, the list of users
// that hold copies of or pointers into the page.
#pragma once

#include "bus/fastram/fast_ram_config.h"
#include "bus/fastram/fast_ram_dmi.h"
#include "bus/fastram/fast_ram_lock.h"

#include <cstddef>
#include <cstdint>

namespace FastRAM {

template <unsigned SlabBits, unsigned PageBits>
class Slab : public ArrayOfMixinList::Element<DMI::Master>::ArrayOfLists<size_t{1} << (SlabBits - PageBits)> {
public:
    using Link = ArrayOfMixinList::Element<DMI::Master>;
    static constexpr uint64_t kBytes = uint64_t{1} << SlabBits;
    static constexpr uint64_t kPageBytes = uint64_t{1} << PageBits;
    static constexpr size_t kPages = size_t{1} << (SlabBits - PageBits);

    // Builds a slab over `memory` whose lists are locked while `threadSafe`.
    // Slab objects take whole pages of host memory, not heap memory: any copy
    // of this code in the process may destroy them. Null when mapping fails.
    static Slab* create(uint8_t* memory, bool threadSafe);
    // Unlinks every listed user without calling it and frees the object.
    static void destroy(Slab* slab);

    // Takes a user off its page list.
    void removeUser(Link* link) override;

    uint8_t* memory() const { return memory_; }

    // Lists `user` on the page (unless it is listed already) and marks the
    // page watched; the first watch since the last revocation tells every
    // user already listed (pageWatched).
    void watchPage(uint64_t pageAddress, size_t pageIndex, DMI::Master* user);
    // Before a write through the fast RAM changes the page at `pageAddress`:
    // when the page is watched, revokes it from every listed user and clears
    // the mark. Users stay listed.
    void revokePage(uint64_t pageAddress);
    // After a write to `address` cleared a global monitor: notifies the armed
    // users of its page, outside the lock, and disarms them.
    void notifyPage(uint64_t address);

    bool pageWatched(size_t pageIndex) const { return (watched_[pageIndex / 64] >> (pageIndex % 64)) & 1; }
    static size_t pageIndexOf(uint64_t address) { return (address >> PageBits) & (kPages - 1); }

private:
    Slab(uint8_t* memory, bool threadSafe);
    virtual ~Slab();

    void setWatched(size_t pageIndex, bool watched);

    uint8_t* memory_;
    bool threadSafe_;
    Mutex mutex_;
    uint64_t watched_[kPages / 64] = {};
};

using StorageSlab = Slab<kSlabBits, kPageBits>;
extern template class Slab<kSlabBits, kPageBits>;

}  // namespace FastRAM
