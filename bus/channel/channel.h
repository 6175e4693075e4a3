// A master's cached route, for one direction and one attribute record, to
// the end point that serves a range of addresses. Channels count their own
// references (owners in the low half, calls in flight in the high half) and
// free themselves when both reach 0; every list they keep tolerates its
// members removing themselves or others while it is walked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "bus/channel/bus_master_observer.h"
#include "bus/channel/operation_table.h"
#include "bus/records/downstream_request.h"
#include "bus/records/range.h"
#include "bus/records/request_record.h"
#include "bus/records/transaction_attributes.h"
#include "bus/records/tx_result.h"
#include "framework/connect/fixed_vector.h"

namespace qfx {

using AddressRange = loom::range_t<uint64_t>;

template <typename Access>
class Channel {
public:
    class Handler {
    public:
        virtual ~Handler() = default;
        virtual Tx_Result handleRequest(DownstreamRequest<Access>* request) = 0;
        // Told, when an end point terminates the channel, by every handler
        // that stays before it in the chain.
        virtual void detachChannel(Channel* /*channel*/) {}
        // Asked when the handler joins the chain as an end-point observer.
        virtual bool shouldRecordEndPointOffset() const { return false; }
        // True for an end point that fails every request of a channel keyed
        // `key` alike (ABORT where nothing is mapped, or the answer of a
        // device behaviour nobody offers) and does nothing else, so that one
        // request's answer is every other's.
        virtual bool failsEveryRequestAlike(const TransactionAttributes& /*key*/) const { return false; }
    };

    class Observer {
    public:
        virtual ~Observer() = default;
        virtual void channelInvalidated(Channel* channel) = 0;
        // The ranges before the change are given; the channel holds the new.
        virtual void channelRemapped(Channel* /*channel*/, uint64_t /*oldUpstreamFirst*/,
                                     uint64_t /*oldUpstreamLast*/, uint64_t /*oldDownstreamFirst*/,
                                     uint64_t /*oldDownstreamLast*/) {}
    };

    class DestroyedAndEmptyObserver {
    public:
        virtual ~DestroyedAndEmptyObserver() = default;
        virtual void channelDestroyedAndEmpty(Channel* channel) = 0;
    };

    enum ChainState : uint32_t {
        CHAIN_EMPTY = 0,       // no handler, or revoked
        CHAIN_OPEN = 1,        // only the creating master's handler
        CHAIN_TERMINATED = 2,  // the last handler is the end point
    };

    enum ResetCounter { MASTER_RESETS, INTERCONNECT_RESETS, SLAVE_RESETS, SPARE_RESETS, RESET_COUNTERS };

    // An owner reference held for a scope.
    class Hold {
    public:
        explicit Hold(Channel* channel) : channel_(channel) { channel_->addReference(); }
        ~Hold() { channel_->release(); }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        Channel* channel_;
    };

    // A channel over the whole address space with one owner reference, whose
    // chain is [firstHandler] (open) or, without one, empty.
    static Channel* create(Handler* firstHandler, const TransactionAttributes& key) {
        return new Channel(firstHandler, key);
    }
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    AddressRange upstream{0, ~uint64_t{0}};    // in the master's address space
    AddressRange downstream{0, ~uint64_t{0}};  // at the current end of the channel
    // A remap stage's decision may change it for the rest of the route.
    TransactionAttributes key;
    uint16_t resetCounters[RESET_COUNTERS] = {};  // they wrap
    // Set when an access came back with a valid direct-access grant.
    uint8_t directAccess = 0;
    // When clear, only grants of the channel's own direction come back.
    uint8_t crossGrant = 1;
    // When set, no grant comes back; nothing clears it again.
    uint8_t grantsWithheld = 0;
    // Downstream first minus upstream first, once an end-point observer asked.
    uint64_t endPointOffset = 0;

    // The address that `upstreamAddress` has at the channel's current end.
    uint64_t toDownstream(uint64_t upstreamAddress) const {
        return upstreamAddress + downstream.first - upstream.first;
    }

    // --- references ---
    void addReference() { ++references_; }
    // Drops one owner reference; true when that destroyed the channel.
    bool release() {
        if (--references_ != 0) return false;
        destroy();
        return true;
    }
    uint32_t owners() const { return static_cast<uint32_t>(references_); }
    uint32_t callsInFlight() const { return static_cast<uint32_t>(references_ >> 32); }

    // --- forwarding ---
    // Hands a request whose address is in downstream terms to the first
    // handler of the chain. The channel may be invalidated, remapped or
    // released meanwhile; it is freed only after the call returns. Unless
    // `keepGrant` is set the request's direct-access grant is settled for the
    // master's side of the channel; a reset counted during the call makes the
    // result RESET_OCCURRED.
    Tx_Result forwardRequest(DownstreamRequest<Access>* request, bool keepGrant = false) {
        RequestRecord& record = *request->request;
        const uint64_t countersBefore = resetCounterWord();
        const uint32_t operation = record.operation;
        const uint32_t permission = operationTable_.apply(record.operation);
        references_ += CALL;
        request->state = 1;
        Tx_Result result;
        if (!chain_.empty()) result = chain_[0]->handleRequest(request);
        record.narrowPermissions(permission);
        record.operation = operation;
        if (resetCounterWord() != countersBefore) {
            result = resetOccurred(countersBefore);
        } else if (!keepGrant) {
            if (!record.directWanted || record.granted.empty())
                record.clearGrantFields();
            else
                settleGrant(record);
        }
        references_ -= CALL;
        if (references_ == 0) destroy();
        return result;
    }

    void setOperationTable(const uint8_t* entries, uint32_t length) { operationTable_ = {entries, length}; }
    const OperationTable& operationTable() const { return operationTable_; }

    // --- handler chain ---
    ChainState chainState() const { return chainState_; }
    // Whether the chain is an end point alone that fails every request of
    // this channel alike and does nothing else: one access's answer is every
    // other's.
    bool failsEveryRequestAlike() const {
        return chainState_ == CHAIN_TERMINATED && chain_.size() == 1 &&
               chain_[0]->failsEveryRequestAlike(key);
    }
    std::size_t handlerCount() const { return chain_.size(); }
    Handler* handlerAt(std::size_t position) const { return chain_[position]; }
    // No handler, state CHAIN_EMPTY.
    void clearChain();
    // Makes `endPoint` the chain's terminating handler: it replaces the end
    // point of a terminated chain, becomes the only handler of an open one
    // and is appended to an empty one. Every handler left before it is told
    // detachChannel.
    void terminate(Handler* endPoint);
    // An open chain becomes the observer alone (state CHAIN_EMPTY); any other
    // gets it appended. The end-point offset is recorded when it asks so.
    void addEndPointObserver(Handler* observer);

    // --- observer lists ---
    void addObserver(Observer* observer) { observers_.push_back(observer); }
    void removeObserver(Observer* observer) { observers_.removeAll(observer); }
    void addDestroyedAndEmptyObserver(DestroyedAndEmptyObserver* observer) {
        destroyedObservers_.push_back(observer);
    }
    void removeDestroyedAndEmptyObserver(DestroyedAndEmptyObserver* observer) {
        destroyedObservers_.removeFirst(observer);
    }
    void addBusMasterObserver(BusMasterObserver* observer) { busMasterObservers_.push_back(observer); }
    void removeBusMasterObserver(BusMasterObserver* observer) { busMasterObservers_.removeAll(observer); }
    // Tells every bus-master observer revokeRange(first, last), holding a
    // reference meanwhile.
    void notifyRevokeRange(uint64_t first, uint64_t last);
    // Withdraws a direct-access grant over the part of the downstream range
    // inside [first, last]: the bus-master observers are told the matching
    // upstream addresses, and the flag is cleared when that part is the whole
    // range. Nothing happens without the flag or an upstream range.
    void revokeDirectAccess(uint64_t first, uint64_t last);

    // --- invalidation and remapping ---
    // Tells every observer but `exceptObserver` channelInvalidated once and
    // removes them all; then, with no call in flight, does the same for the
    // destroyed-and-empty observers but `exceptDestroyed`. Chain and ranges
    // stay as they are.
    void invalidate(Observer* exceptObserver = nullptr, DestroyedAndEmptyObserver* exceptDestroyed = nullptr);
    // Invalidates the channel (but for `exceptObserver`), empties its chain
    // and both ranges, so that nobody routes through it again.
    void revoke(Observer* exceptObserver = nullptr);
    // Narrows the channel to the part of its downstream range inside
    // [first, last], which is moved so that `first` becomes `newDownstreamFirst`;
    // the observers are told.
    void remap(uint64_t first, uint64_t last, uint64_t newDownstreamFirst);

private:
    static constexpr uint64_t CALL = uint64_t{1} << 32;

    Channel(Handler* firstHandler, const TransactionAttributes& attributes);
    ~Channel() = default;
    // A new route makes a channel and a dropped one frees it: the blocks
    // come from a small per-thread list of freed ones (channel.cpp), a pop
    // or a push instead of a trip through the general allocator.
    static void* operator new(std::size_t bytes);
    static void operator delete(void* block);

    uint64_t resetCounterWord() const {
        uint64_t word;
        std::memcpy(&word, resetCounters, sizeof word);
        return word;
    }
    Tx_Result resetOccurred(uint64_t countersBefore);
    void settleGrant(RequestRecord& record);
    void invalidateLists(Observer* exceptObserver, DestroyedAndEmptyObserver* exceptDestroyed);
    void destroy();

    OperationTable operationTable_;
    loom::FixedVector<Handler*, 3> chain_;
    ChainState chainState_ = CHAIN_EMPTY;
    uint64_t references_ = 1;
    loom::FixedVector<Observer*, 8> observers_;
    loom::FixedVector<DestroyedAndEmptyObserver*, 1> destroyedObservers_;
    loom::FixedVector<BusMasterObserver*, 2> busMasterObservers_;
};

extern template class Channel<AccessRead>;
extern template class Channel<AccessWrite>;

}  // namespace qfx
