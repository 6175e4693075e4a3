// Serving requests at a memory page. The end points first refuse requests
// that run past the page, then serve the common case (one plain beat of
// memory that asks for nothing else) on a short path; everything else takes
// the full steps: width narrowing, region split, class filter, atomic gate,
// direct-access grants, and the single, burst, downstream and far-atomic
// accesses.
#include <algorithm>
#include <cstring>

#include "bus/channel/operation_table.h"
#include "bus/dvm/coherency_fold.h"
#include "bus/records/far_atomic.h"
#include "bus/records/request_extension.h"
#include "bus/records/transactions.h"
#include "bus/slave/bus_slave.h"
#include "bus/slave/memory_page.h"
#include "runtime/hot_path.h"

namespace qfx {
namespace {

using far_atomic::far_atomic_request_t;
using Range = loom::range_t<uint64_t>;

constexpr uint8_t kAbortStatus = Tx_Result::ABORT;
// Sub-beats of one request: no request inside a page has more bytes.
constexpr uint32_t kMaxSubBeats = MemoryPage::kPageSize;

// "DMI_BUS_SLAVE" operations of the grants.
enum GrantEvent : uint32_t {
    CHANNEL_READ_ACCESS_READ = 0,
    CHANNEL_READ_ACCESS_WRITE = 1,
    CHANNEL_WRITE_ACCESS_READ = 2,
    CHANNEL_WRITE_ACCESS_WRITE = 3,
};

// Whether every beat of the request lies in the page at `offset`.
bool staysInPage(const RequestRecord& record, uint64_t offset) {
    if (offset >= MemoryPage::kPageSize) return false;
    if (record.beats == 0 || record.size < 0) return true;
    if (record.size > static_cast<int32_t>(MemoryPage::kPageBits)) return false;
    return (uint64_t{record.beats} << record.size) <= MemoryPage::kPageSize - offset;
}

// Bytes that one beat moves: none without beats or without a size.
uint32_t beatBytes(const RequestRecord& record) {
    return record.beats == 0 ? 0 : record.getAccessWidth();
}

uint32_t alignDown(uint32_t offset, uint32_t bytes) {
    return bytes == 0 ? offset : offset & ~(bytes - 1);
}

// Fixed-size copies for the beat sizes that matter.
inline void copyBeat(uint8_t* to, const uint8_t* from, uint32_t bytes) {
    switch (bytes) {
        case 0:
            return;
        case 1:
            std::memcpy(to, from, 1);
            return;
        case 2:
            std::memcpy(to, from, 2);
            return;
        case 4:
            std::memcpy(to, from, 4);
            return;
        case 8:
            std::memcpy(to, from, 8);
            return;
        case 16:
            std::memcpy(to, from, 16);
            return;
        default:
            std::memcpy(to, from, bytes);
    }
}

// Operations that a memory page hands downstream: cache maintenance, evict
// and barriers.
bool goesDownstream(uint32_t operation) {
    constexpr uint32_t kDownstream =
        1u << 6 | 1u << 7 | 1u << 8 | 1u << 9 | 1u << 10 | 1u << 17 | 1u << 19 | 1u << 20;
    return operation < 32 && ((kDownstream >> operation) & 1u) != 0;
}

// The far-atomic record of an extension of kind 2, or none.
far_atomic_request_t* farAtomicOf(const RequestRecord& record) {
    if (record.extension == nullptr) return nullptr;
    const auto* extension = dynamic_cast<const RequestExtension*>(record.extension);
    if (extension == nullptr || extension->kind != RequestExtension::KIND_FAR_ATOMIC) return nullptr;
    return static_cast<far_atomic_request_t*>(extension->record);
}

// The part of a downstream grant that the page marks: the granted range cut
// to the metadata view (either alone when the other is empty), cut to the
// page.
Range downstreamGrantRange(const RequestRecord& record, uint64_t pageBase) {
    const Range view{record.metadata.first, record.metadata.last};
    Range range = record.granted;
    if (range.empty())
        range = view;
    else if (!view.empty())
        range = loom::intersect(range, view);
    return loom::intersect(range, Range{pageBase, pageBase + MemoryPage::kPageSize - 1});
}

// What the steps need to know of each direction.
template <typename Access>
struct Side;

template <>
struct Side<AccessRead> {
    using Transaction = ReadTransaction;
    static constexpr uint32_t kDirection = 1;  // of the unmonitored-exclusive warning

    static uint32_t decision(const RegionRecord& region) { return region.readDecision(); }
    static bool holdsStorage(const RequestRecord& record) { return record.readStorage != nullptr; }
    static void setGranted(RequestRecord& record) { record.readGranted = 1; }
    static void dropGrant(RequestRecord& record) {
        record.readStorage = nullptr;
        record.readGranted = 0;
        record.granted = {};
    }
    // The transaction is made in the call itself: a copy of it would cost a
    // failed store-to-load forwarding on every device access.
    static Tx_Result downstream(BusSlave& slave, bool debug, uint64_t at, RequestRecord& record,
                                const TransactionAttributes& attributes) {
        return debug ? slave.downstreamDebugRead(Transaction(at, &record, &attributes))
                     : slave.downstreamRead(Transaction(at, &record, &attributes));
    }
    static void markAttached(MemoryPage& page, Range range) { page.markReadAttached(range); }
};

template <>
struct Side<AccessWrite> {
    using Transaction = WriteTransaction;
    static constexpr uint32_t kDirection = 0;

    static uint32_t decision(const RegionRecord& region) { return region.writeDecision(); }
    static bool holdsStorage(const RequestRecord& record) { return record.writeStorage != nullptr; }
    static void setGranted(RequestRecord& record) { record.writeGranted = 1; }
    static void dropGrant(RequestRecord& record) {
        record.writeStorage = nullptr;
        record.writeGranted = 0;
        record.granted = {};
    }
    static Tx_Result downstream(BusSlave& slave, bool debug, uint64_t at, RequestRecord& record,
                                const TransactionAttributes& attributes) {
        return debug ? slave.downstreamDebugWrite(Transaction(at, &record, &attributes))
                     : slave.downstreamWrite(Transaction(at, &record, &attributes));
    }
    static void markAttached(MemoryPage& page, Range range) { page.markWriteAttached(range); }
};

// The common case: one beat of the default operation that asks for no
// grant, no extension, no exclusive, debug or atomic handling.
inline bool isPlainBeat(const RequestRecord& record, const TransactionAttributes& attributes) {
    return record.beats == 1 && record.operation == RequestRecord::OPERATION_DEFAULT &&
           record.extension == nullptr && !record.directWanted &&
           !attributes.has(attr::EXCLUSIVE | attr::DEBUG) && attributes.atomicKind() == attr::ATOMIC_NONE;
}

inline bool servesPlain(AccessRead, const RegionRecord& region) {
    return region.readDecision() == DO_DATA_ACCESS;
}
inline bool servesPlain(AccessWrite, const RegionRecord& region) {
    return region.writeDecision() == DO_DATA_ACCESS && region.writeStorage != nullptr &&
           !region.has(region::REVOKE_ON_WRITE);
}

inline void copyPlain(AccessRead, RequestRecord& record, const RegionRecord& region, uint32_t at,
                      uint32_t bytes) {
    copyBeat(record.data, region.readStorage + at, bytes);
    record.readGranted = 1;
    record.latency += bytes * region.readLatency;
}
inline void copyPlain(AccessWrite, RequestRecord& record, const RegionRecord& region, uint32_t at,
                      uint32_t bytes) {
    copyBeat(region.writeStorage + at, record.data, bytes);
    record.writeGranted = 1;
    record.latency += bytes * region.writeLatency;
}

}  // namespace

// One request at one address of the page; the steps share its fields.
struct MemoryPage::Requests {
    MemoryPage& page;
    const TransactionAttributes& attributes;
    RequestRecord& record;
    uint64_t address;

    BusSlave& slave() const { return *page.slave_; }
    const slave_config_t& config() const { return page.slave_->config(); }
    uint32_t offset() const { return static_cast<uint32_t>(address - page.base_); }
    RegionRecord& region() const { return page.regionOf(offset()); }
    uint32_t regionMask() const { return (1u << page.shift_) - 1; }
    bool exclusive() const { return attributes.has(attr::EXCLUSIVE); }
    far_atomic_request_t* farAtomic() const {
        return attributes.atomicKind() == attr::ATOMIC_FAR ? farAtomicOf(record) : nullptr;
    }
    template <typename Access>
    typename Side<Access>::Transaction transaction(uint64_t at) const {
        return typename Side<Access>::Transaction(at, &record, &attributes);
    }

    Tx_Result abortWholeRequest();
    template <typename Access>
    ZRK_HOT Tx_Result serve();
    template <typename Access>
    Tx_Result narrowWidth(int32_t width);
    template <typename Access>
    Tx_Result splitAtRegions();
    bool grantRead();
    bool grantWrite();
    template <typename Access>
    Tx_Result dispatch();

    Tx_Result readSingle();
    Tx_Result readBurst(bool debug);
    Tx_Result readMemory();
    Tx_Result farAtomicOnMemory(far_atomic_request_t* atomic);
    Tx_Result writeSingle();
    Tx_Result writeBurst(bool debug);
    uint8_t* prepareWrite(uint32_t at);

    template <typename Access>
    Tx_Result downstream();
    template <typename Access>
    Tx_Result downstreamBurst(bool debug);
    template <typename Access>
    void markDownstreamGrant();
    template <typename Access>
    Tx_Result grantedAfterDownstream(Tx_Result result);
    template <typename Access>
    Tx_Result unmonitoredExclusive();
    Tx_Result answerFarAtomic(far_atomic_request_t& atomic, Tx_Result response);
    Tx_Result answerUnmappedFarAtomic(far_atomic_request_t& atomic);
    void completeRemainingBeats(Tx_Result status, bool zeroData);
    void reportUnwritten(uint32_t at, uint32_t bytes);
    void markWritten(uint32_t at, uint32_t bytes);
};

// --- the end points ---

template <typename Access>
Tx_Result MemoryPageHandler<Access>::handleRequest(DownstreamRequest<Access>* request) {
    RequestRecord& record = *request->request;
    const TransactionAttributes& attributes = request->channel->key;
    MemoryPage& page = *page_;
    const BusSlave& slave = page.slave();
    // A size above the limit (or -1) fails the unsigned test.
    if (isPlainBeat(record, attributes) && static_cast<uint32_t>(record.size) <= slave.fastSizeLimit() &&
        slave.plainServed() && !page.hasTable()) {
        const uint32_t bytes = 1u << record.size;
        const uint64_t offset = request->address - page.base();
        const RegionRecord& whole = page.wholePage();
        if (offset <= MemoryPage::kPageSize - bytes) {
            if (servesPlain(Access{}, whole) && !slave.dmiTraceWanted()) {
                copyPlain(Access{}, record, whole, static_cast<uint32_t>(offset) & ~(bytes - 1), bytes);
                record.beatIndex = 1;
                if (record.status != nullptr) record.status[0] = Tx_Result::OK;
                return Tx_Result::OK;
            }
            if (Side<Access>::decision(whole) == DO_DOWNSTREAM_BUS_ACCESS)
                return page.handlePlainDownstream<Access>(attributes, record, request->address);
        }
    }
    if constexpr (Access::isRead)
        return page.handleRead(attributes, record, request->address);
    else
        return page.handleWrite(attributes, record, request->address);
}

template <typename Access>
bool MemoryPageHandler<Access>::failsEveryRequestAlike(const TransactionAttributes& key) const {
    return key.has(attr::DEBUG) && !page_->hasTable() &&
           Side<Access>::decision(page_->wholePage()) == DO_DOWNSTREAM_BUS_ACCESS &&
           page_->slave().offersNoDebugAccess(Access::isRead);
}

template class MemoryPageHandler<AccessRead>;
template class MemoryPageHandler<AccessWrite>;

// --- the page's request operations ---

ZRK_HOT Tx_Result MemoryPage::handleRead(const TransactionAttributes& attributes, RequestRecord& record,
                                         uint64_t address) {
    Requests requests{*this, attributes, record, address};
    if (!staysInPage(record, address - base_)) return requests.abortWholeRequest();
    return requests.serve<AccessRead>();
}

ZRK_HOT Tx_Result MemoryPage::handleWrite(const TransactionAttributes& attributes, RequestRecord& record,
                                          uint64_t address) {
    Requests requests{*this, attributes, record, address};
    if (!staysInPage(record, address - base_)) return requests.abortWholeRequest();
    return requests.serve<AccessWrite>();
}

// What serving, dispatch and readSingle or writeSingle do for such a beat.
template <typename Access>
Tx_Result MemoryPage::handlePlainDownstream(const TransactionAttributes& attributes, RequestRecord& record,
                                            uint64_t address) {
    Requests requests{*this, attributes, record, address};
    const Tx_Result result = requests.grantedAfterDownstream<Access>(requests.downstream<Access>());
    if (record.status != nullptr) record.status[0] = static_cast<uint8_t>(result.status);
    return result;
}

uint8_t* MemoryPage::unwrittenBytes() {
    if (unwritten_ == nullptr) {
        unwritten_ = std::make_unique<uint8_t[]>(kPageSize / 8);
        std::memset(unwritten_.get(), 0xFF, kPageSize / 8);
    }
    return unwritten_.get();
}

// A request that runs past its page touches nothing.
Tx_Result MemoryPage::Requests::abortWholeRequest() {
    if (record.status != nullptr) std::memset(record.status, kAbortStatus, record.beats);
    record.moveToBeat(record.beats);
    return Tx_Result::ABORT;
}

// The steps in the order in which nothing a master sees changes, but no
// narrowed or split request is stopped by a step that writes no status:
// class filter and atomic gate first (neither depends on the width), then
// narrowing and splitting, then the grant and the dispatch.
template <typename Access>
Tx_Result MemoryPage::Requests::serve() {
    const slave_config_t& cfg = config();
    if (!requestClassEnabled(cfg.requestClassMask, foldOperationForLevel(record, attributes)))
        return Tx_Result::OK;
    const bool farAtomicRequest = Access::isRead && farAtomicOf(record) != nullptr;
    if (farAtomicRequest && !cfg.atomicsDownstream &&
        (!cfg.atomicOperations || attributes.atomicKind() != attr::ATOMIC_FAR))
        return Tx_Result::WONTPREFETCH;

    const int32_t width = slave().maxAccessWidth();
    if (width >= 0 && record.size > width && record.status != nullptr && record.beats != 0)
        return narrowWidth<Access>(width);
    if (page.hasTable() && record.beats != 0) {
        const uint32_t bytes = record.getAccessWidth();
        const uint32_t last = offset() + record.beats * bytes - 1;
        if (bytes != 0 && (offset() >> page.shift_) != (last >> page.shift_)) return splitAtRegions<Access>();
    }

    if (record.directWanted) record.terminatingPage = &page;
    // A grant that nobody asked for and nobody traces would be dropped by the
    // channel; its marks would guard nothing.
    bool granted = false;
    if ((record.directWanted || slave().dmiTraceWanted()) &&
        Side<Access>::decision(region()) == DO_DATA_ACCESS && !cfg.trackedMemory)
        granted = Access::isRead ? grantRead() : grantWrite();

    if (record.beats != 0) return dispatch<Access>();
    // No beats: the request only asked for direct access.
    if (granted) return farAtomicRequest ? dispatch<Access>() : Tx_Result(Tx_Result::OK);
    if (farAtomicRequest || cfg.bridge) return dispatch<Access>();
    return Side<Access>::decision(region()) != DO_DATA_ACCESS || cfg.trackedMemory ? Tx_Result::WONTPREFETCH
                                                                                   : Tx_Result::OK;
}

// Serves a beat wider than the slave as beats of its maximum width; each
// outer beat reports the largest code of its sub-beats (at least OK).
template <typename Access>
__attribute__((noinline)) Tx_Result MemoryPage::Requests::narrowWidth(int32_t width) {
    const uint32_t factorBits = static_cast<uint32_t>(record.size - width);
    const uint32_t outerBeats = record.beats;
    const uint32_t subBeats = outerBeats << factorBits;  // within the page: at most 4096
    const int32_t size = record.size;
    uint8_t* const statuses = record.status;
    uint8_t subStatuses[kMaxSubBeats];
    std::memset(subStatuses, kAbortStatus, subBeats);

    record.setBeatIndex(0);
    record.size = width;
    record.beats = subBeats;
    record.status = subStatuses;
    const Tx_Result result = serve<Access>();
    record.setBeatIndex(0);
    record.size = size;
    record.beats = outerBeats;
    record.status = statuses;

    const uint32_t perBeat = 1u << factorBits;
    for (uint32_t beat = 0; beat < outerBeats; ++beat) {
        const uint8_t* sub = subStatuses + beat * perBeat;
        statuses[beat] = std::max<uint8_t>(Tx_Result::OK, *std::max_element(sub, sub + perBeat));
    }
    return result;
}

// Serves a request that crosses regions as one piece per region, never
// granting direct access. Sub-beats are single bytes for an unaligned
// address and the region size for beats wider than a region.
template <typename Access>
__attribute__((noinline)) Tx_Result MemoryPage::Requests::splitAtRegions() {
    uint8_t* const data = record.data;
    const uint64_t tagPosition = record.tagPosition;
    const uint32_t beats = record.beats;
    const uint32_t beatIndex = record.beatIndex;
    uint8_t* const statuses = record.status;
    const int32_t size = record.size;

    record.readStorage = nullptr;
    record.writeStorage = nullptr;
    record.directWanted = 0;
    record.writeToo = 0;
    record.granted = {};

    const uint32_t bytes = 1u << size;
    const uint32_t regionBytes = 1u << page.shift_;
    const int32_t subSize = address % bytes != 0   ? 0
                            : regionBytes >= bytes ? size
                                                   : static_cast<int32_t>(page.shift_);
    const uint32_t subBytes = 1u << subSize;
    const uint32_t total = beats * bytes;
    const bool temporary = subSize != size && statuses != nullptr;
    uint8_t subStatuses[kMaxSubBeats];
    if (temporary) std::memset(subStatuses, kAbortStatus, total / subBytes);
    uint8_t* const pieceStatuses = temporary ? subStatuses : statuses;

    record.size = subSize;
    Tx_Result result = Tx_Result::OK;
    uint32_t done = 0;
    while (done < total) {
        const uint64_t at = address + done;
        const uint32_t piece =
            std::min(total - done, regionBytes - static_cast<uint32_t>(at & (regionBytes - 1)));
        record.beats = piece / subBytes;
        record.beatIndex = done == 0 ? beatIndex : 0;
        record.data = data + done;
        record.tagPosition = tagPosition + done;
        record.status = pieceStatuses != nullptr ? pieceStatuses + done / subBytes : nullptr;
        result = Requests{page, attributes, record, at}.serve<Access>();
        done += piece;
        if (!result.isOK()) break;
    }

    record.data = data;
    record.tagPosition = tagPosition;
    record.beats = beats;
    record.beatIndex = beatIndex;
    record.status = statuses;
    record.size = size;
    // Pieces that ran the grant step for the trace leave no grant behind.
    record.readStorage = nullptr;
    record.writeStorage = nullptr;
    record.granted = {};

    if (temporary) {
        const uint32_t perBeat = bytes / subBytes;
        for (uint32_t beat = 0; beat < beats; ++beat) {
            Tx_Result status(Tx_Result::OK);
            for (uint32_t sub = 0; sub < perBeat; ++sub) {
                const Tx_Result s(subStatuses[beat * perBeat + sub]);
                const uint32_t larger = std::max(status.status, s.status);
                status =
                    larger == Tx_Result::EXCLUSIVEABORT ? combineResponses(status, s) : Tx_Result(larger);
            }
            statuses[beat] = static_cast<uint8_t>(status.status);
        }
    } else if (statuses != nullptr && done < total) {
        std::memset(statuses + done / bytes, kAbortStatus, (total - done) / bytes);
    }
    return result;
}

// --- direct-access grants ---

// Grants read access over the run of memory around the address, and write
// access over it too where the run allows; true when read access was granted.
bool MemoryPage::Requests::grantRead() {
    const Run run = page.readRunAt(offset());
    const uint32_t first = static_cast<uint32_t>(run.range.first - page.base_);
    const uint32_t last = static_cast<uint32_t>(run.range.last - page.base_);
    const uint32_t runBytes = last - first + 1;
    const uint32_t inRegion = first & regionMask();
    const uint8_t* start = page.regionOf(first).readStorage;
    const uint8_t* pointer = start != nullptr ? start + inRegion : nullptr;
    page.traceDirectAccess(CHANNEL_READ_ACCESS_READ, address, runBytes, pointer);
    record.readStorage = pointer;
    record.granted = run.range;
    record.readGranted = pointer != nullptr;
    record.readLatency = region().readLatency;
    page.markReadAttached(run.range);

    if (record.writeToo) {
        for (uint32_t index = first >> page.shift_; index <= last >> page.shift_; ++index) {
            RegionRecord& each = page.regionAt(index);
            if (each.has(region::WRITE_ATTACHED)) {
                each.flags &= ~region::WRITE_ATTACHED;
                const Range range = page.regionRange(index << page.shift_);
                page.writeEndpoint_.revokeChannels(range.first, range.last);
            }
            page.regionAt(index).flags |= region::REVOKE_ON_WRITE;
        }
    }

    const RegionRecord& here = region();
    if (run.otherSideToo && !here.has(region::REVOKE_ON_WRITE) && here.writeDecision() == DO_DATA_ACCESS &&
        here.writeStorage != nullptr) {
        uint8_t* writeStart = page.regionOf(first).writeStorage;
        uint8_t* pointer2 = writeStart != nullptr ? writeStart + inRegion : nullptr;
        page.traceDirectAccess(CHANNEL_READ_ACCESS_WRITE, address, runBytes, pointer2);
        record.writeStorage = pointer2;
        record.granted = run.range;
        record.writeGranted = pointer2 != nullptr;
        record.writeLatency = here.writeLatency;
        page.markWriteAttached(run.range);
    }
    return record.readGranted != 0;
}

// Grants write access over the run of memory around the address (giving its
// first region storage of its own), and read access over it too where the
// run allows; true when write access was granted.
bool MemoryPage::Requests::grantWrite() {
    const Run run = page.writeRunAt(offset());
    const uint32_t first = static_cast<uint32_t>(run.range.first - page.base_);
    const uint32_t runBytes = static_cast<uint32_t>(run.range.last - run.range.first + 1);
    const uint32_t inRegion = first & regionMask();
    prepareWrite(first);
    page.markWriteAttached(run.range);
    uint8_t* start = page.regionOf(first).writeStorage;
    uint8_t* pointer = start != nullptr ? start + inRegion : nullptr;
    page.traceDirectAccess(CHANNEL_WRITE_ACCESS_WRITE, address, runBytes, pointer);
    record.writeStorage = pointer;
    record.granted = run.range;
    record.writeGranted = pointer != nullptr;
    record.writeLatency = region().writeLatency;

    const RegionRecord& here = region();
    if (run.otherSideToo && here.readDecision() == DO_DATA_ACCESS && here.readStorage != nullptr) {
        const uint8_t* readStart = page.regionOf(first).readStorage;
        const uint8_t* pointer2 = readStart != nullptr ? readStart + inRegion : nullptr;
        page.traceDirectAccess(CHANNEL_WRITE_ACCESS_READ, address, runBytes, pointer2);
        record.readStorage = pointer2;
        record.granted = run.range;
        record.readGranted = pointer2 != nullptr;
        record.readLatency = here.readLatency;
        page.markReadAttached(run.range);
    }
    return record.writeGranted != 0;
}

// --- dispatch ---

// Bursts and debug accesses beat by beat, single beats at once. A single
// beat stores its result as its status, so that split pieces of one beat
// report too.
template <typename Access>
ZRK_HOT Tx_Result MemoryPage::Requests::dispatch() {
    const bool burst = record.beats >= 2 || attributes.has(attr::DEBUG);
    if constexpr (Access::isRead) {
        if (burst) return readBurst(attributes.has(attr::DEBUG));
    } else {
        if (burst) return writeBurst(attributes.has(attr::DEBUG));
    }
    const Tx_Result result = Access::isRead ? readSingle() : writeSingle();
    if (record.beats == 1 && record.status != nullptr) record.status[0] = static_cast<uint8_t>(result.status);
    return result;
}

ZRK_HOT Tx_Result MemoryPage::Requests::readSingle() {
    far_atomic_request_t* atomic = farAtomic();
    switch (region().readDecision()) {
        case DO_DOWNSTREAM_BUS_ACCESS:
            if (attributes.atomicKind() != attr::ATOMIC_NONE && !config().atomicsDownstream)
                return Tx_Result::WONTPREFETCH;
            return grantedAfterDownstream<AccessRead>(downstream<AccessRead>());
        case ABORT_DATA_ACCESS:
            return atomic != nullptr ? answerFarAtomic(*atomic, Tx_Result::ABORT) : Tx_Result::ABORT;
        case DO_DATA_ACCESS:
            switch (attributes.atomicKind()) {
                case attr::ATOMIC_NONE:
                    return readMemory();
                case attr::ATOMIC_FAR:
                    return farAtomicOnMemory(atomic);
                default:
                    return Tx_Result::WONTPREFETCH;
            }
        default:
            if (atomic != nullptr) return answerUnmappedFarAtomic(*atomic);
            if (record.data != nullptr) std::memset(record.data, 0, beatBytes(record));
            record.beatIndex = record.beats;
            return Tx_Result::OK;
    }
}

ZRK_HOT Tx_Result MemoryPage::Requests::readMemory() {
    if (exclusive()) return unmonitoredExclusive<AccessRead>();
    if (goesDownstream(record.operation)) return downstream<AccessRead>();
    const RegionRecord& here = region();
    const uint32_t bytes = beatBytes(record);
    const uint32_t at = alignDown(offset(), bytes);
    record.readGranted = 1;
    record.latency += bytes * here.readLatency;
    if (config().trackedMemory) reportUnwritten(at, bytes);
    copyBeat(record.data, here.readStorage + (at & regionMask()), bytes);
    record.beatIndex = record.beats;
    return Tx_Result::OK;
}

Tx_Result MemoryPage::Requests::readBurst(bool debug) {
    far_atomic_request_t* atomic = farAtomic();
    switch (region().readDecision()) {
        case DO_DOWNSTREAM_BUS_ACCESS:
            return grantedAfterDownstream<AccessRead>(downstreamBurst<AccessRead>(debug));
        case ABORT_DATA_ACCESS:
            if (atomic != nullptr) return answerFarAtomic(*atomic, Tx_Result::ABORT);
            completeRemainingBeats(Tx_Result::ABORT, false);
            return Tx_Result::ABORT;
        case DO_DATA_ACCESS: {
            if (!exclusive()) record.readGranted = 1;
            const RegionRecord& here = region();
            const uint32_t bytes = beatBytes(record);
            const bool tracked = config().trackedMemory;
            while (record.beatIndex < record.beats) {
                const uint32_t at = alignDown(offset() + record.beatIndex * bytes, bytes);
                if (tracked) reportUnwritten(at, bytes);
                copyBeat(record.data, here.readStorage + (at & regionMask()), bytes);
                record.completeBeat(Tx_Result::OK);
            }
            record.latency += uint64_t{record.beats} * bytes * here.readLatency;
            return Tx_Result::OK;
        }
        default:
            if (atomic != nullptr) return answerUnmappedFarAtomic(*atomic);
            completeRemainingBeats(Tx_Result::OK, true);
            return Tx_Result::OK;
    }
}

ZRK_HOT Tx_Result MemoryPage::Requests::writeSingle() {
    switch (region().writeDecision()) {
        case DO_DOWNSTREAM_BUS_ACCESS:
            return grantedAfterDownstream<AccessWrite>(downstream<AccessWrite>());
        case ABORT_DATA_ACCESS:
            return Tx_Result::ABORT;
        case DO_DATA_ACCESS: {
            if (exclusive()) return unmonitoredExclusive<AccessWrite>();
            uint8_t* storage = prepareWrite(offset());
            const uint32_t bytes = beatBytes(record);
            const uint32_t at = alignDown(offset(), bytes);
            if (config().trackedMemory) markWritten(at, bytes);
            copyBeat(storage + (at & regionMask()), record.data, bytes);
            record.writeGranted = 1;
            record.latency += bytes * region().writeLatency;
            record.beatIndex = record.beats;
            return Tx_Result::OK;
        }
        default:
            record.beatIndex = record.beats;
            return Tx_Result::OK;
    }
}

Tx_Result MemoryPage::Requests::writeBurst(bool debug) {
    switch (region().writeDecision()) {
        case DO_DOWNSTREAM_BUS_ACCESS:
            return grantedAfterDownstream<AccessWrite>(downstreamBurst<AccessWrite>(debug));
        case ABORT_DATA_ACCESS:
            completeRemainingBeats(Tx_Result::ABORT, false);
            return Tx_Result::ABORT;
        case DO_DATA_ACCESS: {
            uint8_t* storage = prepareWrite(offset());
            const uint32_t bytes = beatBytes(record);
            const bool tracked = config().trackedMemory;
            while (record.beatIndex < record.beats) {
                const uint32_t at = alignDown(offset() + record.beatIndex * bytes, bytes);
                if (tracked) markWritten(at, bytes);
                copyBeat(storage + (at & regionMask()), record.data, bytes);
                record.completeBeat(Tx_Result::OK);
            }
            if (!exclusive()) record.writeGranted = 1;
            record.latency += uint64_t{record.beats} * bytes * region().writeLatency;
            return Tx_Result::OK;
        }
        default:
            completeRemainingBeats(Tx_Result::OK, false);
            return Tx_Result::OK;
    }
}

// Gives the region of `at` write storage of its own and revokes the read
// grants that a write must end; returns the region's write storage.
ZRK_HOT uint8_t* MemoryPage::Requests::prepareWrite(uint32_t at) {
    if (page.regionOf(at).writeStorage == nullptr) page.makeWritable(at, true);
    if (page.regionOf(at).has(region::REVOKE_ON_WRITE)) page.clearRegion(at);
    return page.regionOf(at).writeStorage;
}

// --- far atomics ---

// Performs the operation on the region's storage at once; the outcome is in
// the record and the transaction answers WONTPREFETCH. An operand that would
// run past the region is refused with ABORT and changes nothing.
Tx_Result MemoryPage::Requests::farAtomicOnMemory(far_atomic_request_t* atomic) {
    if (atomic == nullptr || region().writeDecision() != DO_DATA_ACCESS || !config().atomicOperations)
        return Tx_Result::WONTPREFETCH;
    const uint32_t inRegion = offset() & regionMask();
    if (inRegion + atomic->size > regionMask() + 1u) return answerFarAtomic(*atomic, Tx_Result::ABORT);
    uint8_t* location = prepareWrite(offset()) + inRegion;
    region().flags |= region::WRITE_ATTACHED;
    performFarAtomic(*atomic, location);
    atomic->serviced = 1;
    slave().traceAtomicAccess(transaction<AccessRead>(address), location);
    return Tx_Result::WONTPREFETCH;
}

Tx_Result MemoryPage::Requests::answerFarAtomic(far_atomic_request_t& atomic, Tx_Result response) {
    atomic.serviced = 1;
    atomic.setResponse(response);
    return Tx_Result::WONTPREFETCH;
}

// A region that neither serves, forwards nor aborts reads zeros.
Tx_Result MemoryPage::Requests::answerUnmappedFarAtomic(far_atomic_request_t& atomic) {
    if (atomic.returnsPrior) {
        std::memset(atomic.priorValue, 0, sizeof atomic.priorValue);
        atomic.priorCaptured = 1;
    }
    return answerFarAtomic(atomic, Tx_Result::OK);
}

// --- downstream ---

template <typename Access>
Tx_Result MemoryPage::Requests::downstream() {
    const Tx_Result result = Side<Access>::downstream(slave(), false, address, record, attributes);
    markDownstreamGrant<Access>();
    return result;
}

// Each remaining beat goes to the device at its own address; the request
// fails with the last failing beat's result and then keeps no grant.
template <typename Access>
Tx_Result MemoryPage::Requests::downstreamBurst(bool debug) {
    Tx_Result result(Tx_Result::OK);
    if (record.beats == 0) {
        result = Side<Access>::downstream(slave(), debug, address, record, attributes);
    } else {
        const uint32_t bytes = beatBytes(record);
        while (record.beatIndex < record.beats) {
            const uint64_t at = address + uint64_t{record.beatIndex} * bytes;
            const Tx_Result beat = Side<Access>::downstream(slave(), debug, at, record, attributes);
            if (!beat.isOK()) result = beat;
            record.completeBeat(beat);
        }
    }
    if (!result.isOK()) {
        Side<Access>::dropGrant(record);
        return result;
    }
    markDownstreamGrant<Access>();
    return Tx_Result::OK;
}

// Marks the regions that a device's direct-access grant covers.
template <typename Access>
void MemoryPage::Requests::markDownstreamGrant() {
    if (!record.directWanted || !Side<Access>::holdsStorage(record)) return;
    const Range range = downstreamGrantRange(record, page.base_);
    if (!range.empty()) Side<Access>::markAttached(page, range);
}

// The device may have changed the region's decision meanwhile.
template <typename Access>
Tx_Result MemoryPage::Requests::grantedAfterDownstream(Tx_Result result) {
    if (Side<Access>::decision(region()) == DO_DATA_ACCESS && !config().trackedMemory && !exclusive())
        Side<Access>::setGranted(record);
    return result;
}

template <typename Access>
Tx_Result MemoryPage::Requests::unmonitoredExclusive() {
    if (config().exclusivesDownstream) return downstream<Access>();
    slave().traceUnmonitoredExclusive(address, attributes.has(attr::SECURITY_BIT0), Side<Access>::kDirection);
    return Tx_Result::EXCLUSIVEABORT;
}

// --- beats and tracked memory ---

void MemoryPage::Requests::completeRemainingBeats(Tx_Result status, bool zeroData) {
    const uint32_t bytes = beatBytes(record);
    while (record.beatIndex < record.beats) {
        if (zeroData && record.data != nullptr) std::memset(record.data, 0, bytes);
        record.completeBeat(status);
    }
}

// Warns of the never-written bytes of the beat at page offset `at`, sixteen
// bytes (one 128-bit warning) at a time.
void MemoryPage::Requests::reportUnwritten(uint32_t at, uint32_t bytes) {
    const uint8_t* unwritten = page.unwrittenBytes();
    for (uint32_t done = 0; done < bytes; done += 16) {
        const uint32_t count = std::min(bytes - done, 16u);
        uint32_t mask = 0;
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t byte = at + done + i;
            if ((unwritten[byte / 8] >> (byte % 8)) & 1u) mask |= 1u << i;
        }
        if (mask != 0)
            slave().traceUninitializedRead(page.base_ + at + done, static_cast<uint8_t>(count * 8), mask);
    }
}

void MemoryPage::Requests::markWritten(uint32_t at, uint32_t bytes) {
    uint8_t* unwritten = page.unwrittenBytes();
    for (uint32_t byte = at; byte < at + bytes; ++byte)
        unwritten[byte / 8] &= static_cast<uint8_t>(~(1u << (byte % 8)));
}

}  // namespace qfx
