/*
 * Answers every access at a bus slave port from two configured response kinds and one prefilled
 * page; write data is dropped. Accesses come in either as transactions through read and write, or
 * as channel requests through doReadAccess and doWriteAccess, which end the channel in this object
 * and then run its chain down to handleRequest. Both paths meet in readLogic and writeLogic, which
 * divert atomics to atomicRequest, copy data or offer a grant, and finish in complete. The slave's
 * fields stay as the constructor set them, and the page is shared with other slaves of the same
 * pattern, so an access changes only the request and its channel.
 */
#include "bus/interconnect/single_value_slave.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <new>

#include "bus/channel/channel.h"
#include "bus/dvm/coherency_operation.h"
#include "bus/interconnect/line64_request.h"
#include "bus/records/far_atomic.h"
#include "bus/records/request_extension.h"
#include "bus/records/transactions.h"
#include "framework/connect/behaviour_binding.h"
#include "runtime/system_helpers.h"

namespace qfx {
namespace {

// Must stay a power of two: the mask below splits an address into page base and offset, so 0x12345
// gives base 0x12000 and offset 0x345.
constexpr uint64_t kSingleValuePageBytes = 4096;
constexpr uint64_t kSingleValuePageMask = kSingleValuePageBytes - 1;
// Zeros stand in for an empty pattern.
constexpr std::size_t kZeroPatternBytes = 144;

// A kind above 2 gives Undefined, which plain reads and writes return unchanged; atomics go
// through atomicResultOfKind instead.
Tx_Result resultOfKind(uint32_t kind) {
    switch (kind) {
        case 0:
            return Tx_Result::OK;
        case 1:
            return Tx_Result::ABORT;
        case 2:
            return Tx_Result::DECODEABORT;
        default:
            return Tx_Result::Undefined;
    }
}

// What an atomic request is told for a response kind: as resultOfKind, but
// an unknown kind aborts.
Tx_Result atomicResultOfKind(uint32_t kind) {
    const Tx_Result result = resultOfKind(kind);
    return result == Tx_Result::Undefined ? Tx_Result(Tx_Result::ABORT) : result;
}

// Cache maintenance and barriers move no data.
bool movesData(uint32_t operation) {
    // An operation missing from this list counts as moving data, so a new dataless one has to be
    // added here, or readLogic will write into its data buffer.
    switch (operation) {
        case ACE::CleanShared:
        case ACE::CleanInvalid:
        case ACE::MakeInvalid:
        case ACE::CleanUnique:
        case ACE::MakeUnique:
        case ACE::Evict:
        case ACE::MemoryBarrier:
        case ACE::SynchronisationBarrier:
            return false;
        default:
            return true;
    }
}

// A read-only page holding `pattern` repeated (zeros for an empty one).
const uint8_t* makePatternPage(const std::vector<uint8_t>& pattern) {
    auto* page = static_cast<uint8_t*>(allocatePages(kSingleValuePageBytes, kPagesReadWrite));
    if (page == nullptr) throw std::bad_alloc();
    // The fill must never be empty, because the loop below advances by its size and would not end
    // with a size of zero.
    const std::vector<uint8_t> zeros(pattern.empty() ? kZeroPatternBytes : 0);
    const std::vector<uint8_t>& fill = pattern.empty() ? zeros : pattern;
    // The last copy is cut at the page end: a 3-byte pattern is copied whole 1365 times up to
    // offset 4095, then contributes one byte. A pattern longer than the page loses its tail.
    for (uint64_t offset = 0; offset < kSingleValuePageBytes; offset += fill.size())
        std::memcpy(page + offset, fill.data(),
                    std::min<uint64_t>(fill.size(), kSingleValuePageBytes - offset));
    // Write access is dropped only after the fill; from here on a stray write through any slave or
    // granted pointer faults instead of changing what all sharers read.
    protectPages(page, kSingleValuePageBytes, kPagesRead);
    return page;
}

// The page of a pattern, made once and shared by every slave that fills its
// page with that pattern (two in each bus mapper): it is never written. The
// pages live as long as the process.
const uint8_t* patternPage(const std::vector<uint8_t>& pattern) {
    static std::mutex mutex;
    // Allocated and never deleted, so the map outlasts static destruction and slaves still alive
    // at exit keep valid page pointers.
    static auto* const pages = new std::map<std::vector<uint8_t>, const uint8_t*>;
    const std::lock_guard<std::mutex> lock(mutex);
    // A new key starts with a null page. If makePatternPage throws, the null entry remains and the
    // next call for that pattern tries again. The lock is held throughout, so two threads cannot
    // build the same page twice.
    const uint8_t*& page = (*pages)[pattern];
    if (page == nullptr) page = makePatternPage(pattern);
    return page;
}

// Null when the record carries no RequestExtension or one of another kind. The kind check has to
// come before the cast, since the payload's type cannot be verified by the cast itself.
far_atomic::far_atomic_request_t* farAtomicRecord(const RequestRecord& record) {
    const auto* extension = dynamic_cast<const RequestExtension*>(record.extension);
    if (extension == nullptr || extension->kind != RequestExtension::KIND_FAR_ATOMIC) return nullptr;
    return static_cast<far_atomic::far_atomic_request_t*>(extension->record);
}

class SingleValueSlave : public Bus,
                         public Channel<AccessRead>::Handler,
                         public Channel<AccessWrite>::Handler {
public:
    explicit SingleValueSlave(const SingleValueSlaveConfig& config);

    // Reached through the channel's chain, so the address and attributes are taken from the
    // request and its channel rather than from a transaction.
    Tx_Result handleRequest(DownstreamRequest<AccessRead>* request) override {
        return readLogic(request->address, *request->request, request->channel->key);
    }
    Tx_Result handleRequest(DownstreamRequest<AccessWrite>* request) override {
        return writeLogic(request->address, *request->request, request->channel->key);
    }

private:
    Tx_Result read(ReadTransaction tx) {
        return readLogic(tx.getAddress(), *tx.getRequest(), attributesOf(tx));
    }
    Tx_Result write(WriteTransaction tx) {
        return writeLogic(tx.getAddress(), *tx.getRequest(), attributesOf(tx));
    }
    Tx_Result doReadAccess(DownstreamRequest<AccessRead>* request) {
        return terminateChannel<AccessRead>(request);
    }
    Tx_Result doWriteAccess(DownstreamRequest<AccessWrite>* request) {
        return terminateChannel<AccessWrite>(request);
    }

    // Stands in default attributes for a transaction without any. They are static because the
    // caller receives a reference that must outlive this call.
    static const TransactionAttributes& attributesOf(const TransactionBase& tx) {
        static const TransactionAttributes none{};
        return tx.getAttributes() != nullptr ? *tx.getAttributes() : none;
    }

    Tx_Result readLogic(uint64_t address, RequestRecord& record, const TransactionAttributes& attributes);
    Tx_Result writeLogic(uint64_t address, RequestRecord& record, const TransactionAttributes& attributes);
    void atomicRequest(uint64_t address, RequestRecord& record, const TransactionAttributes& attributes);
    // The page when a read of these attributes may be served from it.
    const uint8_t* offeredStorage(const TransactionAttributes& attributes) const;
    // Copies `length` bytes from the page at the address's page offset; the
    // copy continues at the page's start, since every page looks the same.
    void copyFromPage(uint8_t* destination, uint64_t address, uint64_t length) const;
    // The grant of a request that wants direct access: the page of
    // `address`, readable when `storage` is offered, never writable.
    static void grantPage(RequestRecord& record, uint64_t address, const uint8_t* storage);
    // Status of every beat, beat index past the last beat, no latency.
    static Tx_Result complete(RequestRecord& record, Tx_Result result);

    template <typename Access>
    Tx_Result terminateChannel(DownstreamRequest<Access>* request);

    const uint8_t* page_;
    uint32_t readKind_;
    uint32_t writeKind_;
    bool directAccess_;
};

SingleValueSlave::SingleValueSlave(const SingleValueSlaveConfig& config)
    : Bus(false),
      page_(patternPage(config.pattern)),
      readKind_(config.readKind),
      writeKind_(config.writeKind),
      directAccess_(config.directAccess) {
    // The debug ports share the handlers of the normal ones, so a debug access differs only
    // through the attributes it carries.
    loom::bindBehaviour<&SingleValueSlave::read>(connector.read, this);
    loom::bindBehaviour<&SingleValueSlave::write>(connector.write, this);
    loom::bindBehaviour<&SingleValueSlave::read>(connector.debugRead, this);
    loom::bindBehaviour<&SingleValueSlave::write>(connector.debugWrite, this);
    loom::bindBehaviour<&SingleValueSlave::doReadAccess>(connector.doReadAccess, this);
    loom::bindBehaviour<&SingleValueSlave::doWriteAccess>(connector.doWriteAccess, this);
}

// Only readKind_ counts, also for writes: with readKind 0 and writeKind 1 a write aborts but may
// still be offered the page for reading. Callers take null as nothing to grant.
const uint8_t* SingleValueSlave::offeredStorage(const TransactionAttributes& attributes) const {
    const bool storageLess = attributes.has(attr::EXCLUSIVE | attr::DEBUG_COMPANION);
    return readKind_ == 0 && !storageLess ? page_ : nullptr;
}

void SingleValueSlave::copyFromPage(uint8_t* destination, uint64_t address, uint64_t length) const {
    uint64_t offset = address & kSingleValuePageMask;
    while (length != 0) {
        // Only the first chunk can start inside the page. For address 0xFFC and length 8 it copies
        // 4 bytes from offset 4092, then 4 from offset 0.
        const uint64_t chunk = std::min(length, kSingleValuePageBytes - offset);
        std::memcpy(destination, page_ + offset, chunk);
        destination += chunk;
        length -= chunk;
        offset = 0;
    }
}

void SingleValueSlave::grantPage(RequestRecord& record, uint64_t address, const uint8_t* storage) {
    const uint64_t first = address & ~kSingleValuePageMask;
    record.writeStorage = nullptr;
    record.readStorage = storage;
    // The range is inclusive, 0x12000 to 0x12FFF for address 0x12345, and is filled in even when
    // no storage is offered; readGranted then tells the two cases apart.
    record.granted = {first, first + kSingleValuePageMask};
    record.readGranted = storage != nullptr;
    record.writeGranted = 0;
}

Tx_Result SingleValueSlave::complete(RequestRecord& record, Tx_Result result) {
    // One status byte per beat; a request without a status array skips this, and a probe with zero
    // beats writes nothing.
    if (record.status != nullptr) std::memset(record.status, static_cast<int>(result.status), record.beats);
    record.beatIndex = record.beats;
    record.readLatency = 0;
    record.writeLatency = 0;
    return result;
}

Tx_Result SingleValueSlave::readLogic(uint64_t address, RequestRecord& record,
                                      const TransactionAttributes& attributes) {
    // The atomic's own outcome is stored in its extension record. The returned result is
    // WONTPREFETCH whatever the response kinds are.
    if (attributes.atomicKind() != attr::ATOMIC_NONE) {
        atomicRequest(address, record, attributes);
        return complete(record, Tx_Result::WONTPREFETCH);
    }
    const bool probe = record.beats == 0;
    if (probe && !directAccess_) return complete(record, Tx_Result::WONTPREFETCH);
    // readKind_ is not consulted, so an aborted read still finds the pattern in its buffer. The
    // length is computed in 64 bits: 2 beats of width 8 copy 16 bytes.
    if (!probe && movesData(record.operation) && !attributes.has(attr::DEBUG_COMPANION))
        copyFromPage(record.data, address, uint64_t{record.beats} * record.getAccessWidth());
    const uint8_t* storage = offeredStorage(attributes);
    if (directAccess_) {
        // A request that did not ask for direct access gets only the readGranted mark, with its
        // storage pointers and range left alone.
        if (record.directWanted)
            grantPage(record, address, storage);
        else if (storage != nullptr)
            record.readGranted = 1;
        record.grantFlag = 1;
    }
    return complete(record, resultOfKind(readKind_));
}

// Mirrors readLogic without any copy: the data is never looked at, and a grant made here covers
// reading only.
Tx_Result SingleValueSlave::writeLogic(uint64_t address, RequestRecord& record,
                                       const TransactionAttributes& attributes) {
    if (attributes.atomicKind() != attr::ATOMIC_NONE) {
        atomicRequest(address, record, attributes);
        return complete(record, Tx_Result::WONTPREFETCH);
    }
    if (record.beats == 0 && !directAccess_) return complete(record, Tx_Result::WONTPREFETCH);
    const uint8_t* storage = offeredStorage(attributes);
    if (directAccess_) {
        if (record.directWanted)
            grantPage(record, address, storage);
        else if (storage != nullptr)
            record.readGranted = 1;
        // Here grantFlag is set only when no page is offered, whereas readLogic sets it in both
        // cases.
        if (storage == nullptr) record.grantFlag = 1;
    }
    return complete(record, resultOfKind(writeKind_));
}

void SingleValueSlave::atomicRequest(uint64_t address, RequestRecord& record,
                                     const TransactionAttributes& attributes) {
    const bool bothOK = readKind_ == 0 && writeKind_ == 0;
    switch (attributes.atomicKind()) {
        case attr::ATOMIC_FAR: {
            far_atomic::far_atomic_request_t* far = farAtomicRecord(record);
            if (far == nullptr) return;
            far->serviced = 1;
            if (!bothOK) {
                // A failing read kind takes precedence: readKind 2 with writeKind 1 answers
                // DECODEABORT, readKind 0 with writeKind 1 answers ABORT.
                far->setResponse(atomicResultOfKind(readKind_ != 0 ? readKind_ : writeKind_));
            } else if (far->returnsPrior) {
                // The prior value is simply the pattern at the address; the operation's new value
                // is not stored, so repeating the atomic returns the same bytes.
                switch (far->size) {
                    case 1:
                    case 2:
                    case 4:
                    case 8:
                    case 16:
                        copyFromPage(far->priorValue, address, far->size);
                        break;
                    default:
                        break;
                }
                far->priorCaptured = 1;
                far->setResponse(Tx_Result::OK);
            }
            return;
        }
        case attr::ATOMIC_LINE: {
            auto* line = dynamic_cast<Line64Request*>(record.extension);
            if (line == nullptr) return;
            line->done = 1;
            if (line->isStore()) {
                if (!bothOK)
                    line->setResponse(atomicResultOfKind(writeKind_));
                else if (line->operation == Line64Request::STORE_WITH_RESULT)
                    line->resultWord = 0;
            } else if (line->operation == Line64Request::LOAD) {
                // A load depends on readKind_ alone and succeeds even where stores abort.
                if (readKind_ != 0) {
                    line->setResponse(atomicResultOfKind(readKind_));
                } else {
                    uint8_t bytes[Line64Request::LINE_BYTES];
                    // Goes through a local buffer because copyFromPage may wrap at the page end,
                    // so the line need not be contiguous in the page.
                    copyFromPage(bytes, address, sizeof bytes);
                    line->transfer(bytes);
                }
            }
            return;
        }
        default:
            return;
    }
}

template <typename Access>
Tx_Result SingleValueSlave::terminateChannel(DownstreamRequest<Access>* request) {
    Channel<Access>* channel = request->channel;
    // An empty upstream marks a channel used for this request only: it is not narrowed to a page,
    // and its chain is cleared again before returning.
    const bool oneOff = channel->upstream.empty();
    if (!oneOff) {
        const uint64_t first = request->address & ~kSingleValuePageMask;
        // Limits the channel to the page of this request and keeps the address unchanged, since
        // the target base equals the page's own base.
        channel->remap(first, first + kSingleValuePageMask, first);
    }
    // Has to precede the handlerAt(0) call, which runs the chain that ends in this slave. The cast
    // picks the handler base of this direction.
    channel->terminate(static_cast<typename Channel<Access>::Handler*>(this));

    // Stays in scope until the return, thus covering both the handler call and clearChain.
    typename Channel<Access>::Hold hold(channel);
    RequestRecord& record = *request->request;
    const uint32_t operation = record.operation;
    // Computed from the operation as it arrived, before handlers in the chain can change it, and
    // applied to the permissions only once the answer is back.
    const uint32_t permission = channel->operationTable().apply(record.operation);
    request->state = 1;
    const Tx_Result result = channel->handlerAt(0)->handleRequest(request);
    record.narrowPermissions(permission);
    // The caller gets its record back with the operation it sent, whatever the chain made of it.
    record.operation = operation;
    if (oneOff) channel->clearChain();
    return result;
}

}  // namespace

// The configuration is needed only during this call: the slave keeps the kinds, the flag and a
// pointer to the shared page.
Bus* createSingleValueSlave(const SingleValueSlaveConfig& config) {
    return new SingleValueSlave(config);
}

}  // namespace qfx
