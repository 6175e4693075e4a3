#include "bus/channel/channel.h"

namespace qfx {

namespace {

// Freed channel blocks kept for the next channel made on the same thread, at
// most kSpareChannelBlocks of them; the rest go back to the heap. Taking or
// giving one is a pop or a push. Read and write channels have one size and
// share the list. Under AddressSanitizer every block goes back at once, so
// that a channel used after its release is still caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kKeepSpareChannelBlocks = false;
#else
constexpr bool kKeepSpareChannelBlocks = true;
#endif
constexpr std::size_t kSpareChannelBlocks = 32;
constexpr std::size_t kChannelBlockBytes = sizeof(Channel<AccessRead>);
static_assert(sizeof(Channel<AccessWrite>) == kChannelBlockBytes);

// Trivially destructible, so that it stays usable while the thread's other
// thread-local objects are destroyed; the reaper empties and closes it.
struct SpareChannelBlocks {
    void* blocks[kSpareChannelBlocks];
    std::size_t count;
    bool closed;
};
thread_local SpareChannelBlocks tSpareChannelBlocks;

// Frees the thread's spare blocks when the thread ends; blocks given after
// that go straight back to the heap.
struct SpareChannelBlockReaper {
    SpareChannelBlockReaper() = default;
    SpareChannelBlockReaper(const SpareChannelBlockReaper&) = delete;
    SpareChannelBlockReaper& operator=(const SpareChannelBlockReaper&) = delete;
    ~SpareChannelBlockReaper() {
        SpareChannelBlocks& spare = tSpareChannelBlocks;
        while (spare.count != 0) ::operator delete(spare.blocks[--spare.count]);
        spare.closed = true;
    }
};

void* takeChannelBlock() {
    SpareChannelBlocks& spare = tSpareChannelBlocks;
    if (spare.count != 0) return spare.blocks[--spare.count];
    // The first block from the heap on this thread arms the reaper.
    thread_local SpareChannelBlockReaper reaper;
    return ::operator new(kChannelBlockBytes);
}

void giveChannelBlock(void* block) {
    SpareChannelBlocks& spare = tSpareChannelBlocks;
    if (kKeepSpareChannelBlocks && spare.count < kSpareChannelBlocks && !spare.closed)
        spare.blocks[spare.count++] = block;
    else
        ::operator delete(block);
}

}  // namespace

// Nothing derives from a channel: every block has the channel's size.
template <typename Access>
void* Channel<Access>::operator new(std::size_t) {
    return takeChannelBlock();
}

template <typename Access>
void Channel<Access>::operator delete(void* block) {
    giveChannelBlock(block);
}

template <typename Access>
Channel<Access>::Channel(Handler* firstHandler, const TransactionAttributes& attributes) : key(attributes) {
    static_assert(sizeof(resetCounters) == sizeof(uint64_t));
    if (firstHandler != nullptr) {
        chain_.push_back(firstHandler);
        chainState_ = CHAIN_OPEN;
    }
}

template <typename Access>
Tx_Result Channel<Access>::resetOccurred(uint64_t countersBefore) {
    uint16_t before[RESET_COUNTERS];
    std::memcpy(before, &countersBefore, sizeof before);
    const bool master = before[MASTER_RESETS] != resetCounters[MASTER_RESETS];
    const bool interconnect = before[INTERCONNECT_RESETS] != resetCounters[INTERCONNECT_RESETS];
    const bool slave = before[SLAVE_RESETS] != resetCounters[SLAVE_RESETS];
    // A master and a slave reset together (with or without the interconnect)
    // leave nothing for the bus masters to mend.
    if (master != slave || (interconnect && !slave)) {
        Hold hold(this);
        busMasterObservers_.forEach([&](BusMasterObserver* observer) {
            observer->resetCountersChanged(master, interconnect, slave);
        });
    }
    return Tx_Result::RESET_OCCURRED;
}

template <typename Access>
void Channel<Access>::settleGrant(RequestRecord& record) {
    if (chainState_ == CHAIN_EMPTY) {  // revoked during the call
        record.dropEveryGrant();
        return;
    }
    if (grantsWithheld) {
        record.dropEveryGrant();
    } else if (!crossGrant) {
        if (Access::isRead)
            record.dropWriteGrant();
        else
            record.dropReadGrant();
    }
    if (!record.granted.empty()) {
        const AddressRange overlap = loom::intersect(record.granted, downstream);
        if (!overlap.empty()) {
            const uint64_t moved = overlap.first - record.granted.first;
            if (record.readStorage != nullptr) record.readStorage += moved;
            if (record.writeStorage != nullptr) record.writeStorage += moved;
            const uint64_t toUpstream = upstream.first - downstream.first;  // modulo 2^64
            record.granted = {overlap.first + toUpstream, overlap.last + toUpstream};
        } else {
            record.granted = {};
        }
    }
    record.metadata.restrict(downstream, upstream.first);
    const bool hasStorage = record.readStorage != nullptr || record.writeStorage != nullptr;
    if (hasStorage && record.directWanted && !record.granted.empty()) directAccess = 1;
}

template <typename Access>
void Channel<Access>::clearChain() {
    chain_.clear();
    chainState_ = CHAIN_EMPTY;
}

template <typename Access>
void Channel<Access>::terminate(Handler* endPoint) {
    switch (chainState_) {
        case CHAIN_TERMINATED:
            chain_.back() = endPoint;
            break;
        case CHAIN_OPEN:
            chain_.clear();
            chain_.push_back(endPoint);
            break;
        case CHAIN_EMPTY:
            chain_.push_back(endPoint);
            break;
    }
    chainState_ = CHAIN_TERMINATED;
    for (std::size_t i = 0; i + 1 < chain_.size(); ++i) chain_[i]->detachChannel(this);
}

template <typename Access>
void Channel<Access>::addEndPointObserver(Handler* observer) {
    if (chainState_ == CHAIN_OPEN) {
        chain_.clear();
        chainState_ = CHAIN_EMPTY;
    }
    chain_.push_back(observer);
    if (observer->shouldRecordEndPointOffset()) endPointOffset = downstream.first - upstream.first;
}

template <typename Access>
void Channel<Access>::notifyRevokeRange(uint64_t first, uint64_t last) {
    Hold hold(this);
    busMasterObservers_.forEach([&](BusMasterObserver* observer) { observer->revokeRange(first, last); });
}

template <typename Access>
void Channel<Access>::revokeDirectAccess(uint64_t first, uint64_t last) {
    if (first > last || !directAccess || upstream.empty()) return;
    const AddressRange down = downstream;
    const AddressRange revoked = loom::intersect(down, AddressRange{first, last});
    if (revoked.empty()) return;
    notifyRevokeRange(upstream.first + (revoked.first - down.first),
                      upstream.first + (revoked.last - down.first));
    if (revoked == down) directAccess = 0;
}

template <typename Access>
void Channel<Access>::invalidate(Observer* exceptObserver, DestroyedAndEmptyObserver* exceptDestroyed) {
    Hold hold(this);  // observers may drop the references that keep the channel
    invalidateLists(exceptObserver, exceptDestroyed);
}

template <typename Access>
void Channel<Access>::invalidateLists(Observer* exceptObserver, DestroyedAndEmptyObserver* exceptDestroyed) {
    if (exceptObserver != nullptr) observers_.removeAll(exceptObserver);
    if (exceptDestroyed != nullptr) destroyedObservers_.removeFirst(exceptDestroyed);
    while (Observer* observer = observers_.takeLast()) observer->channelInvalidated(this);
    if (callsInFlight() != 0) return;
    while (DestroyedAndEmptyObserver* observer = destroyedObservers_.takeLast())
        observer->channelDestroyedAndEmpty(this);
}

template <typename Access>
void Channel<Access>::revoke(Observer* exceptObserver) {
    Hold hold(this);
    invalidateLists(exceptObserver, nullptr);
    clearChain();
    upstream = {};
    downstream = {};
}

template <typename Access>
void Channel<Access>::remap(uint64_t first, uint64_t last, uint64_t newDownstreamFirst) {
    if (upstream.empty()) return;
    const AddressRange kept =
        first > last ? AddressRange{} : loom::intersect(downstream, AddressRange{first, last});
    const AddressRange oldUpstream = upstream;
    const AddressRange oldDownstream = downstream;
    if (kept.empty()) {
        upstream = {};
        downstream = {};
    } else {
        const uint64_t toUpstream = upstream.first - downstream.first;  // modulo 2^64
        const uint64_t moved = newDownstreamFirst - first;
        upstream = {kept.first + toUpstream, kept.last + toUpstream};
        downstream = {kept.first + moved, kept.last + moved};
    }
    if (observers_.empty()) return;  // a new channel on its first access
    Hold hold(this);
    observers_.forEach([&](Observer* observer) {
        observer->channelRemapped(this, oldUpstream.first, oldUpstream.last, oldDownstream.first,
                                  oldDownstream.last);
    });
}

template <typename Access>
void Channel<Access>::destroy() {
    // The destruction's own hold: callees that take and drop a reference
    // must not start a second destruction.
    references_ = 1;
    if (!observers_.empty() || !destroyedObservers_.empty()) invalidateLists(nullptr, nullptr);
    delete this;
}

template class Channel<AccessRead>;
template class Channel<AccessWrite>;

}  // namespace qfx
