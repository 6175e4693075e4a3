// The bridge's read and write paths: the cache, the device calls, caching
// of granted ranges and the revocations that keep reads and writes of a
// page coherent.
#include <algorithm>
#include <cstring>

#include "bus/bridge/bus_bridge.h"
#include "bus/channel/operation_table.h"
#include "bus/dvm/coherency_fold.h"
#include "bus/records/transactions.h"

namespace qfx {

namespace {

using BC = BridgeCounters;

// What differs between the two directions.
template <typename Access>
struct BridgeSide;

// The read side copies from host memory into the request. Both specialisations offer the same
// names, so serve, lookUp, callDevice and cacheGrant are written once; a member added to one side
// is needed in the other as well.
template <>
struct BridgeSide<AccessRead> {
    using Transaction = ReadTransaction;
    using Other = AccessWrite;
    static constexpr BC::Id kChannel = BC::cChannelRead, kPrefetch = BC::cChannelReadPrefetch,
                            kBurst = BC::cChannelReadBurst, kHit = BC::cCacheHitRead,
                            kLastHit = BC::cLastCacheRead, kExclusive = BC::cExclRead,
                            kDevice = BC::cDeviceRead, kTime = BC::totDeviceTimeRead,
                            kMaxCache = BC::maxReadCacheSize;
    static constexpr char kAccess = 'R', kNoBytes = 'r';

    static DMIRangeMap& ranges(DMIContainer& container) { return container.read; }
    // The cast lets both directions share one pointer type in DMIRange. Read ranges are kept apart
    // from write ranges, and the read side's copy only reads through the pointer.
    static uint8_t* pointer(const RequestRecord& request) {
        return const_cast<uint8_t*>(request.readStorage);
    }
    static uint64_t latency(const RequestRecord& request) { return request.readLatency; }
    static void copy(uint8_t* host, RequestRecord& request, uint64_t bytes) {
        std::memcpy(request.data, host, bytes);
    }
    // Hands the cached range to the request as if the device had just granted it. The range's
    // bounds are not set here; lookUp stores them in request.granted.
    static void take(RequestRecord& request, const DMIRange& range) {
        request.readStorage = range.pointer;
        request.readGranted = 1;
        request.readLatency = range.latency;
    }
    static void dropGrant(RequestRecord& request) { request.dropReadGrant(); }
    static Tx_Result call(Device& device, bool debug, Transaction tx) {
        return debug ? device.connector.debugRead(tx) : device.connector.read(tx);
    }
};

// The write side mirrors the read side, with the copy going from the request into host memory.
template <>
struct BridgeSide<AccessWrite> {
    using Transaction = WriteTransaction;
    using Other = AccessRead;
    static constexpr BC::Id kChannel = BC::cChannelWrite, kPrefetch = BC::cChannelWritePrefetch,
                            kBurst = BC::cChannelWriteBurst, kHit = BC::cCacheHitWrite,
                            kLastHit = BC::cLastCacheWrite, kExclusive = BC::cExclWrite,
                            kDevice = BC::cDeviceWrite, kTime = BC::totDeviceTimeWrite,
                            kMaxCache = BC::maxWriteCacheSize;
    static constexpr char kAccess = 'W', kNoBytes = 'w';

    static DMIRangeMap& ranges(DMIContainer& container) { return container.write; }
    static uint8_t* pointer(const RequestRecord& request) { return request.writeStorage; }
    static uint64_t latency(const RequestRecord& request) { return request.writeLatency; }
    static void copy(uint8_t* host, RequestRecord& request, uint64_t bytes) {
        std::memcpy(host, request.data, bytes);
    }
    static void take(RequestRecord& request, const DMIRange& range) {
        request.writeStorage = range.pointer;
        request.writeGranted = 1;
        request.writeLatency = range.latency;
    }
    static void dropGrant(RequestRecord& request) { request.dropWriteGrant(); }
    static Tx_Result call(Device& device, bool debug, Transaction tx) {
        return debug ? device.connector.debugWrite(tx) : device.connector.write(tx);
    }
};

// Operations that only maintain caches or order accesses: never served
// from the cache.
bool bridgeBypassesCache(uint32_t operation) {
    // One bit stands for each bypassing operation: 6 to 10, 17, 19 and 20. Operation 6 shifts bit
    // 6 down to 1 and bypasses the cache, while 0 yields 0. Only the low five bits count, which
    // also keeps the shift below the word's width.
    constexpr uint32_t kMaintenance =
        1u << 6 | 1u << 7 | 1u << 8 | 1u << 9 | 1u << 10 | 1u << 17 | 1u << 19 | 1u << 20;
    return ((kMaintenance >> (operation & 0x1F)) & 1u) != 0;
}

// Bytes the request moves: beats times the beat size (0 without a size).
uint64_t bridgeLengthOf(const RequestRecord& request) {
    // Four beats of 8 bytes give 32. One factor is widened first so that the product is computed
    // in 64 bits.
    return uint64_t{request.beats} * request.getAccessWidth();
}

// The request's grant range: the granted range cut to the access window
// (the granted range alone when the window is empty).
AddressRange bridgeGrantRange(const RequestRecord& request) {
    // A grant of 0x0 to 0xFFFF with a window of 0x1000 to 0x1FFF gives 0x1000 to 0x1FFF. If the
    // two do not meet, the result is empty and serve neither caches nor revokes on its account.
    const AddressRange window{request.metadata.first, request.metadata.last};
    return window.empty() ? request.granted : loom::intersect(request.granted, window);
}

}  // namespace

// Tries the cache first and calls the device otherwise, then caches what the device granted.
// Coherency between the directions is kept on both ways out: a read with writeToo revokes write
// routes, and a write revokes the read routes remembered for its range.
template <typename Access>
Tx_Result QFXBusBridgeImpl::serve(const TransactionAttributes& attributes, RequestRecord& request,
                                  uint64_t address) {
    using S = BridgeSide<Access>;
    ++counters_[S::kChannel];
    // A request of a disabled class is counted and answered OK, but it moves no data and reaches
    // neither the cache nor the device.
    if (!requestClassEnabled(config_.requestClassMask, foldOperationForLevel(request, attributes)))
        return Tx_Result::OK;
    if (request.beats == 0)
        ++counters_[S::kPrefetch];
    else if (request.beats >= 2)
        ++counters_[S::kBurst];

    // Exclusive accesses go to the device even when a cached range covers them, since a plain copy
    // would leave the device unaware of them.
    if (attributes.has(attr::EXCLUSIVE)) {
        ++counters_[S::kExclusive];
    } else if (!bridgeBypassesCache(request.operation) && lookUp<Access>(attributes, request, address)) {
        if constexpr (Access::isRead) {
            // A hit hands out a host pointer just as a device grant does, so writeToo has to be
            // honoured here too. Otherwise writers holding a route could change the page without
            // the reader being told.
            const AddressRange grant = bridgeGrantRange(request);
            if (request.readStorage != nullptr && !grant.empty() && request.writeToo)
                revokeWriteOnRead(address, grant);
        } else {
            revokeReadOnWriteOver(address, request);
        }
        return Tx_Result::OK;
    }

    const Tx_Result result = callDevice<Access>(attributes, request, address);
    // Computed only after the call, because the device fills in the grant while it serves the
    // request.
    const AddressRange grant = bridgeGrantRange(request);
    if (S::pointer(request) != nullptr && !grant.empty()) {
        // At least the minimum, counting the whole space as large enough.
        if (grant.last - grant.first >= minRangeToCache_ - 1) {
            cacheGrant<Access>(attributes, request, address, grant);
            // One device call may grant both directions. Caching the other one now spares its
            // first access a device call.
            if (BridgeSide<typename S::Other>::pointer(request) != nullptr)
                cacheGrant<typename S::Other>(attributes, request, address, grant);
        }
        if constexpr (Access::isRead) {
            if (request.writeToo) revokeWriteOnRead(address, grant);
        }
    }
    // Runs whatever the device answered, and after the call, so the read routes are revoked once
    // the write has been carried out.
    if constexpr (!Access::isRead) revokeReadOnWriteOver(address, request);
    return result;
}

// The end points' handleRequest is compiled in another file and links against these two
// instantiations.
template Tx_Result QFXBusBridgeImpl::serve<AccessRead>(const TransactionAttributes&, RequestRecord&,
                                                       uint64_t);
template Tx_Result QFXBusBridgeImpl::serve<AccessWrite>(const TransactionAttributes&, RequestRecord&,
                                                        uint64_t);

template <typename Access>
bool QFXBusBridgeImpl::lookUp(const TransactionAttributes& attributes, RequestRecord& request,
                              uint64_t address) {
    using S = BridgeSide<Access>;
    // Ranges are looked up only under the request's own attributes, so a grant made for one
    // attribute set does not answer another when their containers differ.
    DMIRangeMap& ranges = S::ranges(cache_.containerFor(attributes));
    if (ranges.size() == 0) return false;
    const uint64_t length = bridgeLengthOf(request);
    bool viaCursor = false;
    // The whole access must lie in one range: 16 bytes at 0x1010 ask for 0x1010 to 0x101F. A
    // request without bytes asks for its address alone and can still collect a grant.
    const DMIRange* range = ranges.find(address, address + (length == 0 ? 0 : length - 1), viaCursor);
    if (range == nullptr) return false;
    ++counters_[S::kHit];
    if (viaCursor) ++counters_[S::kLastHit];
    if (length != 0) {
        if (request.data != nullptr) S::copy(range->pointer + (address - range->start), request, length);
        // The latency of a range is per byte: 32 bytes at latency 2 add 64 to what the request has
        // already gathered.
        request.latency += length * range->latency;
        // A burst is answered in one go, so its beats are all marked OK and the request is moved
        // past the last one, as if each had been completed singly.
        if (request.beats > 1) {
            if (request.status != nullptr) std::memset(request.status, Tx_Result::OK, request.beats);
            request.moveToBeat(request.beats);
        }
    }
    // Reports the full cached range, not cut to the access window; serve applies the window
    // through bridgeGrantRange.
    request.granted = {range->start, range->end};
    S::take(request, *range);
    return true;
}

template <typename Access>
Tx_Result QFXBusBridgeImpl::callDevice(const TransactionAttributes& attributes, RequestRecord& request,
                                       uint64_t address) {
    using S = BridgeSide<Access>;
    // Requests that move no bytes are traced in lower case, which tells prefetches from real
    // accesses.
    const bool noBytes = request.size < 0 || request.beats == 0;
    dmiTrace_.emit('D', noBytes ? S::kNoBytes : S::kAccess, address, 0, 0, nullptr);
    ++counters_[S::kDevice];
    const uint64_t began = counters_.active() ? BridgeCounters::now() : 0;

    const bool debug = attributes.has(attr::DEBUG);
    Tx_Result result(Tx_Result::OK);
    // A request of zero or one beat takes a single call, so a prefetch still reaches the device
    // and can obtain a grant.
    if (request.beats < 2) {
        result = S::call(device, debug, typename S::Transaction(address, &request, &attributes));
    } else {
        const uint32_t step = request.getAccessWidth();
        // Four beats of 8 bytes at 0x1000 call the device at 0x1000, 0x1008, 0x1010 and 0x1018. A
        // failing beat sets the result and a later good one does not clear it; completeBeat
        // decides whether the burst goes on.
        for (uint64_t at = address; request.beatIndex < request.beats; at += step) {
            const Tx_Result beat = S::call(device, debug, typename S::Transaction(at, &request, &attributes));
            if (!beat.isOK()) result = beat;
            if (!request.completeBeat(beat)) break;
        }
    }
    // A refused access hands out no host memory, single or burst.
    if (!result.isOK()) S::dropGrant(request);
    if (counters_.active()) counters_[S::kTime] += BridgeCounters::now() - began;
    return result;
}

template <typename Access>
void QFXBusBridgeImpl::cacheGrant(const TransactionAttributes& attributes, const RequestRecord& request,
                                  uint64_t address, AddressRange range) {
    using S = BridgeSide<Access>;
    // The request's pointer belongs to the start of the granted range. If the window cuts a grant
    // from 0x0 down to one from 0x1000, the pointer moves up by 0x1000 as well; without that, hits
    // would copy from the wrong place.
    uint8_t* pointer = S::pointer(request) + (range.first - request.granted.first);
    dmiTrace_.emit('N', S::kAccess, address, range.first, range.last, pointer);
    DMIRangeMap& ranges = S::ranges(cache_.containerFor(attributes));
    ranges.insert(DMIRange{pointer, range.first, range.last, S::latency(request)});
    counters_.raise(S::kMaxCache, ranges.size());
    if (cache_.containerType() == 1 || counters_.active())
        counters_.raise(S::kMaxCache, cache_.totalRanges(Access::isRead));
}

// Only the page of the address is treated, however large the grant. For address 0x2340 and a grant
// of 0x0 to 0xFFFF, write routes over 0x2000 to 0x2FFF are revoked, and that range is remembered
// under key 0x2000 so that the next write there can revoke the read routes.
void QFXBusBridgeImpl::revokeWriteOnRead(uint64_t address, AddressRange grant) {
    const uint64_t page = address & ~kPageMask;
    const AddressRange within = loom::intersect(grant, AddressRange{page, page + kPageMask});
    revokeRoutes<AccessWrite>(within.first, within.last);
    auto [entry, added] = revokeReadOnWrite_.emplace(page, within);
    // emplace leaves an existing entry alone, so it is widened by hand. Stored 0x2000 to 0x20FF
    // and new 0x2800 to 0x2FFF become 0x2000 to 0x2FFF; the gap is included, which can only revoke
    // more than needed.
    if (!added && !within.empty()) {
        AddressRange& stored = entry->second;
        stored = stored.empty()
                     ? within
                     : AddressRange{std::min(stored.first, within.first), std::max(stored.last, within.last)};
    }
    counters_.raise(BC::maxRevokeRoWSize, revokeReadOnWrite_.size());
    ++counters_[BC::cRevokeWriteOnRead];
}

void QFXBusBridgeImpl::revokeReadOnWriteOver(uint64_t address, const RequestRecord& request) {
    const uint64_t length = bridgeLengthOf(request);
    // A write without bytes changes nothing a reader could see. The check also keeps the
    // subtraction below from wrapping.
    if (length == 0 || revokeReadOnWrite_.empty()) return;
    const AddressRange written{address, address + length - 1};
    auto it = revokeReadOnWrite_.lower_bound(address & ~kPageMask);
    while (it != revokeReadOnWrite_.end() && !loom::intersect(it->second, written).empty()) {
        // Copied because erase destroys the entry. Each entry works once: after this write,
        // further writes revoke nothing there until another read with writeToo records the page
        // again.
        const AddressRange range = it->second;
        it = revokeReadOnWrite_.erase(it);
        revokeRoutes<AccessRead>(range.first, range.last);
        ++counters_[BC::cRevokeReadOnWrite];
    }
}

}  // namespace qfx
