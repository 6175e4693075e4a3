#include "opal/core/opal_block_allocator.h"

#include <sys/mman.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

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
            spares_.erase(spares_.begin() + static_cast<std::ptrdiff_t>(index));
            kept_ -= bytes;
            return block;
        }
        return nullptr;
    }

    // False when the block is not kept: it is larger than the bound, or the
    // thread that gives spares back cannot start. The spares freed longest
    // ago go back to make room for it.
    bool keep(void* block, size_t bytes) noexcept {
        std::unique_lock<std::mutex> lock(mutex_);
        if (bytes > kMaxSpareBytes || !startReaper()) return false;
        while (kept_ + bytes > kMaxSpareBytes || spares_.size() == kMaxSpareSlots) {
            ::munmap(spares_.front().block, spares_.front().bytes);
            kept_ -= spares_.front().bytes;
            spares_.erase(spares_.begin());
        }
        spares_.push_back({block, bytes, Clock::now()});
        kept_ += bytes;
        const bool wake = reaperWaitsForSpares_;
        lock.unlock();
        if (wake) spareKept_.notify_one();
        return true;
    }

    size_t bytes() {
        std::lock_guard<std::mutex> lock(mutex_);
        return kept_;
    }

private:
    struct Spare {
        void* block;
        size_t bytes;             // as mapped
        Clock::time_point freed;  // when it became spare
    };
    // As many as the bound holds of the debug server's smallest output blocks.
    static constexpr size_t kMaxSpareSlots = kMaxSpareBytes / (size_t{64} << 10);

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

    // Sleeps until the oldest spare falls idle, or until one is kept while
    // none is, and gives back those idle.
    [[noreturn]] void reap() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            if (spares_.empty()) {
                reaperWaitsForSpares_ = true;
                spareKept_.wait(lock, [this] { return !spares_.empty(); });
                reaperWaitsForSpares_ = false;
            }
            const Clock::time_point now = Clock::now();
            const auto stays = std::stable_partition(spares_.begin(), spares_.end(), [&](const Spare& spare) {
                return spare.freed + kSpareBlockIdle > now;
            });
            idle_.assign(stays, spares_.end());
            spares_.erase(stays, spares_.end());
            for (const Spare& spare : idle_) kept_ -= spare.bytes;
            Clock::time_point next = Clock::time_point::max();
            for (const Spare& spare : spares_) next = std::min(next, spare.freed + kSpareBlockIdle);
            lock.unlock();
            for (const Spare& spare : idle_) ::munmap(spare.block, spare.bytes);
            lock.lock();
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

// Never destroyed: blocks may be freed by static destructors after it, and
// its thread never ends.
SpareBlocks& spareBlocks() {
    static SpareBlocks* const spares = new SpareBlocks;
    return *spares;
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
    if (!spareBlocks().keep(block, mapped)) ::munmap(block, mapped);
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

}  // namespace r0main
}  // namespace opal
