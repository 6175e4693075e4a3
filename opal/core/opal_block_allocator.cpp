#include "opal/core/opal_block_allocator.h"

#include <pthread.h>
#include <sys/mman.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "runtime/process_singleton.h"

namespace opal {
namespace r0main {

namespace {

using Clock = std::chrono::steady_clock;

// The size a block is mapped with: the request rounded up to a quarter of
// its highest power of two (whole pages, since the smallest mapped block is
// 16 KiB), so that requests of about one size share spares, at most a
// quarter of the request unused.
size_t mappedBytes(size_t bytes) {
    const unsigned highest = 63u - static_cast<unsigned>(__builtin_clzll(bytes));
    const size_t quarter = size_t{1} << (highest - 2);
    return (bytes + quarter - 1) & ~(quarter - 1);
}

// The key of the connection the calling thread works for, whose spares what
// it frees becomes: one key for every copy of this code in the process, so
// that a scope one copy opens holds for the blocks another frees.
struct OwnerKey {
    OwnerKey() { pthread_key_create(&key, nullptr); }
    pthread_key_t key{};
};

pthread_key_t ownerKey() {
    // The key outlives the singleton's reference, released at exit: it is
    // never deleted, and blocks may be freed by static destructors after.
    static const pthread_key_t key = [] {
        static const ProcessSingleton::Pointer<OwnerKey> shared("zrk.opal.spare_owner");
        return shared->key;
    }();
    return key;
}

SpareOwner* currentOwner() {
    return static_cast<SpareOwner*>(pthread_getspecific(ownerKey()));
}

void giveBackHere(const SpareOwner& owner);

}  // namespace

// The spare blocks of this copy of the code, and the thread that gives the
// idle ones back.
class SpareBlocks {
public:
    // Room for as many spares as the bound can hold, so that keeping one
    // never allocates.
    SpareBlocks() {
        spares_.reserve(kMaxSpareSlots);
        idle_.reserve(kMaxSpareSlots);
    }

    // A spare of the mapped size, the one freed last; null when none.
    void* take(size_t bytes) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (size_t index = spares_.size(); index-- > 0;) {
            if (spares_[index].bytes != bytes) continue;
            void* block = spares_[index].block;
            disown(spares_[index]);
            spares_.erase(spares_.begin() + static_cast<std::ptrdiff_t>(index));
            kept_ -= bytes;
            return block;
        }
        return nullptr;
    }

    // False when the block is not kept: it is larger than the bound, or the
    // thread that gives spares back cannot start. The spares freed longest
    // ago go back to make room for it. It is the calling thread's owner's
    // when the owner admits it.
    bool keep(void* block, size_t bytes, SpareOwner* owner) noexcept {
        std::unique_lock<std::mutex> lock(mutex_);
        if (bytes > kMaxSpareBytes || !startReaper()) return false;
        // Bytes the reaper is unmapping still count, but are not in the list.
        while (!spares_.empty() && (kept_ + bytes > kMaxSpareBytes || spares_.size() == kMaxSpareSlots)) {
            disown(spares_.front());
            ::munmap(spares_.front().block, spares_.front().bytes);
            kept_ -= spares_.front().bytes;
            spares_.erase(spares_.begin());
        }
        if (owner && !(owner->noteCopy(&giveBackHere) && owner->admitSpare(bytes))) owner = nullptr;
        spares_.push_back({block, bytes, Clock::now(), owner});
        kept_ += bytes;
        const bool wake = !owner && reaperWaitsForSpares_;
        lock.unlock();
        if (wake) spareKept_.notify_one();
        return true;
    }

    // Gives back the owner's spares.
    void giveBack(const SpareOwner& owner) noexcept {
        std::unique_lock<std::mutex> lock(mutex_);
        const auto others = std::stable_partition(spares_.begin(), spares_.end(),
                                                  [&](const Spare& spare) { return spare.owner != &owner; });
        std::vector<Spare> mine(others, spares_.end());
        spares_.erase(others, spares_.end());
        for (Spare& spare : mine) disown(spare);
        lock.unlock();
        for (const Spare& spare : mine) ::munmap(spare.block, spare.bytes);
        lock.lock();
        for (const Spare& spare : mine) kept_ -= spare.bytes;
    }

    size_t bytes(const SpareOwner* owner = nullptr) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!owner) return kept_;
        size_t owned = 0;
        for (const Spare& spare : spares_)
            if (spare.owner == owner) owned += spare.bytes;
        return owned;
    }

private:
    struct Spare {
        void* block;
        size_t bytes;             // as mapped
        Clock::time_point freed;  // when it became spare
        SpareOwner* owner;        // null for nobody's, given back once idle
    };
    // As many as the bound holds of the debug server's smallest output blocks.
    static constexpr size_t kMaxSpareSlots = kMaxSpareBytes / (size_t{64} << 10);

    // Lock held: the spare is no longer counted as its owner's.
    static void disown(Spare& spare) noexcept {
        if (spare.owner) spare.owner->releaseSpare(spare.bytes);
        spare.owner = nullptr;
    }

    // Lock held.
    bool hasNobodysSpare() const {
        return std::any_of(spares_.begin(), spares_.end(), [](const Spare& spare) { return !spare.owner; });
    }

    // Lock held.
    bool startReaper() noexcept {
        if (reaperStarted_) return true;
        try {
            std::thread([this] { reap(); }).detach();
        } catch (...) {
            return false;
        }
        reaperStarted_ = true;
        return true;
    }

    // Sleeps until nobody's oldest spare falls idle, or until one of
    // nobody's is kept while none is, and gives back those idle.
    [[noreturn]] void reap() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            if (!hasNobodysSpare()) {
                reaperWaitsForSpares_ = true;
                spareKept_.wait(lock, [this] { return hasNobodysSpare(); });
                reaperWaitsForSpares_ = false;
            }
            const Clock::time_point now = Clock::now();
            const auto stays = std::stable_partition(spares_.begin(), spares_.end(), [&](const Spare& spare) {
                return spare.owner || spare.freed + kSpareBlockIdle > now;
            });
            idle_.assign(stays, spares_.end());
            spares_.erase(stays, spares_.end());
            Clock::time_point next = Clock::time_point::max();
            for (const Spare& spare : spares_)
                if (!spare.owner) next = std::min(next, spare.freed + kSpareBlockIdle);
            lock.unlock();
            for (const Spare& spare : idle_) ::munmap(spare.block, spare.bytes);
            lock.lock();
            // Counted until unmapped, so that no spare bytes means none resident.
            for (const Spare& spare : idle_) kept_ -= spare.bytes;
            if (next != Clock::time_point::max()) spareKept_.wait_until(lock, next);
        }
    }

    std::mutex mutex_;
    std::condition_variable spareKept_;
    std::vector<Spare> spares_;  // the one freed last at the back
    std::vector<Spare> idle_;    // the reaper's, given back outside the lock
    size_t kept_ = 0;
    bool reaperStarted_ = false;
    bool reaperWaitsForSpares_ = false;
};

namespace {

// Never destroyed: blocks may be freed by static destructors after it, and
// its thread never ends.
SpareBlocks& spareBlocks() {
    static SpareBlocks* const spares = new SpareBlocks;
    return *spares;
}

// This copy's give-back of an owner's spares.
void giveBackHere(const SpareOwner& owner) {
    spareBlocks().giveBack(owner);
}

}  // namespace

void* allocateMappedBlock(size_t bytes) noexcept {
    const size_t mapped = mappedBytes(bytes);
    if (void* spare = spareBlocks().take(mapped)) return spare;
    void* block = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return block == MAP_FAILED ? nullptr : block;
}

void releaseMappedBlock(void* block, size_t bytes) noexcept {
    const size_t mapped = mappedBytes(bytes);
    if (!spareBlocks().keep(block, mapped, currentOwner())) ::munmap(block, mapped);
}

void* allocateBlock(size_t bytes) {
    if (bytes < kMappedBlockBytes) return ::operator new(bytes);
    void* block = allocateMappedBlock(bytes);
    if (!block) throw std::bad_alloc();
    return block;
}

void releaseBlock(void* block, size_t bytes) noexcept {
    if (!block) return;
    if (bytes < kMappedBlockBytes)
        ::operator delete(block);
    else
        releaseMappedBlock(block, bytes);
}

size_t spareBlockBytes() {
    return spareBlocks().bytes();
}

bool SpareOwner::noteCopy(GiveBack giveBack) noexcept {
    for (std::atomic<GiveBack>& copy : copies_) {
        GiveBack noted = nullptr;
        if (copy.compare_exchange_strong(noted, giveBack) || noted == giveBack) return true;
    }
    return false;
}

void SpareOwner::giveBackSpares() noexcept {
    for (std::atomic<GiveBack>& copy : copies_)
        if (const GiveBack giveBack = copy.load()) giveBack(*this);
}

size_t SpareOwner::spareBytes() const {
    return spareBlocks().bytes(this);
}

SpareOwnerScope::SpareOwnerScope(SpareOwner* owner) : outer_(currentOwner()) {
    pthread_setspecific(ownerKey(), owner);
}

SpareOwnerScope::~SpareOwnerScope() {
    pthread_setspecific(ownerKey(), outer_);
}

}  // namespace r0main
}  // namespace opal
