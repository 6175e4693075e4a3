/*
 * Implements the slab's lifetime and its per-page user lists. watchPage lists a user and sets the
 * page's watched bit, revokePage calls the listed users back and clears it, and notifyPage fires
 * armed notifications. The lists and bits change under the slab's mutex when the slab is
 * thread-safe.
 */
#include "bus/fastram/fast_ram_slab.h"

#include "framework/connect/fixed_vector.h"
#include "runtime/system_helpers.h"

#include <new>

namespace FastRAM {

namespace {

// A slab object rounded up to whole 4 KiB host pages.
template <class SlabType>
constexpr size_t slabObjectBytes() {
    // 4096 bytes stay one page; 4097 become 8192.
    return (sizeof(SlabType) + 4095) / 4096 * 4096;
}

}  // namespace

template <unsigned SlabBits, unsigned PageBits>
Slab<SlabBits, PageBits>* Slab<SlabBits, PageBits>::create(uint8_t* memory, bool threadSafe) {
    void* place = allocatePages(slabObjectBytes<Slab>(), kPagesReadWrite);
    return place ? new (place) Slab(memory, threadSafe) : nullptr;
}

template <unsigned SlabBits, unsigned PageBits>
void Slab<SlabBits, PageBits>::destroy(Slab* slab) {
    // The object was built in place on mapped pages, so it is destroyed by hand and freed with the
    // size create used.
    slab->~Slab();
    freePages(slab, slabObjectBytes<Slab>());
}

template <unsigned SlabBits, unsigned PageBits>
Slab<SlabBits, PageBits>::Slab(uint8_t* memory, bool threadSafe) : memory_(memory), threadSafe_(threadSafe) {
    mutex_.init();
}

template <unsigned SlabBits, unsigned PageBits>
Slab<SlabBits, PageBits>::~Slab() {
    // Clears each link's container, so a user destroyed later does not call removeUser on a freed
    // slab.
    this->unlinkAll();
    mutex_.destroy();
}

template <unsigned SlabBits, unsigned PageBits>
void Slab<SlabBits, PageBits>::setWatched(size_t pageIndex, bool watched) {
    // Page 70 is bit 6 of word 1.
    const uint64_t bit = uint64_t{1} << (pageIndex % 64);
    if (watched)
        watched_[pageIndex / 64] |= bit;
    else
        watched_[pageIndex / 64] &= ~bit;
}

template <unsigned SlabBits, unsigned PageBits>
void Slab<SlabBits, PageBits>::removeUser(Link* link) {
    OptionalLock lock(mutex_, threadSafe_);
    this->unlink(link);
}

template <unsigned SlabBits, unsigned PageBits>
void Slab<SlabBits, PageBits>::watchPage(uint64_t pageAddress, size_t pageIndex, DMI::Master* user) {
    OptionalLock lock(mutex_, threadSafe_);
    if (!pageWatched(pageIndex)) {
        // Runs before the user is linked, so a newly listed user is not told of its own watch.
        this->forEach(pageIndex, [&](DMI::Master& listed) { listed.pageWatched(pageAddress, kPageBytes); });
        setWatched(pageIndex, true);
    }
    if (!user->container()) this->pushFront(pageIndex, user);
}

template <unsigned SlabBits, unsigned PageBits>
void Slab<SlabBits, PageBits>::revokePage(uint64_t pageAddress) {
    const size_t pageIndex = pageIndexOf(pageAddress);
    OptionalLock lock(mutex_, threadSafe_);
    if (!pageWatched(pageIndex)) return;
    // The callbacks run under the lock and must not unlink users: removeUser would take the same
    // mutex again, and the walk still needs the link's next pointer.
    this->forEach(pageIndex, [&](DMI::Master& listed) { listed.revokeDMI(pageAddress, kPageBytes); });
    setWatched(pageIndex, false);
}

template <unsigned SlabBits, unsigned PageBits>
void Slab<SlabBits, PageBits>::notifyPage(uint64_t address) {
    loom::FixedVector<CallBack::EventNotification*, 8> targets;
    {
        // Targets are collected under the lock and called after its release, so notify() may come
        // back into this slab.
        OptionalLock lock(mutex_, threadSafe_);
        this->forEach(pageIndexOf(address), [&](DMI::Master& listed) {
            if (CallBack::EventNotification* target = listed.takeArmedNotification())
                targets.push_back(target);
        });
    }
    targets.forEach([](CallBack::EventNotification* target) { target->notify(); });
}

template class Slab<kSlabBits, kPageBits>;

}  // namespace FastRAM
