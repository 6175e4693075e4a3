#include "bus/fastram/fast_ram_slab.h"

#include "framework/connect/fixed_vector.h"
#include "runtime/system_helpers.h"

#include <new>

namespace FastRAM {

namespace {

constexpr size_t kHostPageBytes = 4096;

template <class T>
constexpr size_t wholePagesFor() {
    return (sizeof(T) + kHostPageBytes - 1) / kHostPageBytes * kHostPageBytes;
}

}  // namespace

template <unsigned SlabBits, unsigned PageBits>
void* Slab<SlabBits, PageBits>::allocateObject() {
    return allocatePages(wholePagesFor<Slab>(), kPagesReadWrite);
}

template <unsigned SlabBits, unsigned PageBits>
void Slab<SlabBits, PageBits>::freeObject(void* place) {
    freePages(place, wholePagesFor<Slab>());
}

template <unsigned SlabBits, unsigned PageBits>
Slab<SlabBits, PageBits>* Slab<SlabBits, PageBits>::create(void* place, uint8_t* memory, bool threadSafe) {
    return new (place) Slab(memory, threadSafe);
}

template <unsigned SlabBits, unsigned PageBits>
void Slab<SlabBits, PageBits>::destroy(Slab* slab) {
    slab->~Slab();
    freeObject(slab);
}

template <unsigned SlabBits, unsigned PageBits>
Slab<SlabBits, PageBits>::Slab(uint8_t* memory, bool threadSafe) : memory_(memory), threadSafe_(threadSafe) {
    mutex_.init();
}

template <unsigned SlabBits, unsigned PageBits>
Slab<SlabBits, PageBits>::~Slab() {
    this->unlinkAll();
    mutex_.destroy();
}

template <unsigned SlabBits, unsigned PageBits>
void Slab<SlabBits, PageBits>::setWatched(size_t pageIndex, bool watched) {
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
    this->forEach(pageIndex, [&](DMI::Master& listed) { listed.revokeDMI(pageAddress, kPageBytes); });
    setWatched(pageIndex, false);
}

template <unsigned SlabBits, unsigned PageBits>
void Slab<SlabBits, PageBits>::notifyPage(uint64_t address) {
    loom::FixedVector<CallBack::EventNotification*, 8> targets;
    {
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
