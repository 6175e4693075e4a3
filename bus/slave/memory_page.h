// A 4 KiB page of a bus slave: its regions (the whole page, or a table of
// 2^(12 - shift) equal regions), each with its storage, decisions and marks,
// and the two end points at which the slave terminates channels.
#pragma once

#include <cstdint>
#include <memory>

#include "bus/records/downstream_request.h"
#include "bus/records/range.h"
#include "bus/records/request_record.h"
#include "bus/records/transaction_attributes.h"
#include "bus/records/tx_result.h"
#include "bus/slave/access_maps.h"
#include "bus/slave/request_endpoint.h"
#include "runtime/hot_path.h"

namespace qfx {

class BusSlave;
class MemoryPage;

namespace region {
constexpr uint16_t SHARED_READ = 1;      // reads the fill template's storage
constexpr uint16_t READ_ATTACHED = 2;    // a read channel holds direct access
constexpr uint16_t WRITE_ATTACHED = 4;   // a write channel holds direct access
constexpr uint16_t REVOKE_ON_WRITE = 8;  // revoke read grants before a write
constexpr uint16_t MARKS = READ_ATTACHED | WRITE_ATTACHED | REVOKE_ON_WRITE;
constexpr uint32_t READ_DECISION_SHIFT = 4;
constexpr uint32_t WRITE_DECISION_SHIFT = 8;
constexpr uint16_t NEW_PAGE_FLAGS = 0x220;  // both decisions ABORT_DATA_ACCESS
}  // namespace region

struct RegionRecord {
    const uint8_t* readStorage = nullptr;
    uint8_t* writeStorage = nullptr;
    uint16_t flags = region::NEW_PAGE_FLAGS;
    // The latencies of the storage-map entry the region lies in, in ticks
    // per byte, kept here so that no access searches the storage map.
    uint64_t readLatency = 0;
    uint64_t writeLatency = 0;

    uint32_t readDecision() const { return (flags >> region::READ_DECISION_SHIFT) & 0xF; }
    uint32_t writeDecision() const { return (flags >> region::WRITE_DECISION_SHIFT) & 0xF; }
    void setReadDecision(uint32_t mode) {
        flags = static_cast<uint16_t>((flags & ~0xF0u) | ((mode & 0xF) << region::READ_DECISION_SHIFT));
    }
    void setWriteDecision(uint32_t mode) {
        flags = static_cast<uint16_t>((flags & ~0xF00u) | ((mode & 0xF) << region::WRITE_DECISION_SHIFT));
    }
    bool has(uint16_t mark) const { return (flags & mark) != 0; }
};

// The polymorphic base of what a slave keeps per page.
class Page {
public:
    virtual ~Page() = default;
};

template <typename Access>
class MemoryPageHandler : public DownstreamRequestEndpoint<Access> {
public:
    explicit MemoryPageHandler(MemoryPage& page) : page_(&page) {}
    // The page guard, the common path, and otherwise the page's full steps.
    ZRK_HOT Tx_Result handleRequest(DownstreamRequest<Access>* request) override;
    // A debug channel to a page that hands its accesses to a device with no
    // debug behaviour: each such access only calls what nobody offers.
    bool failsEveryRequestAlike(const TransactionAttributes& key) const override;

private:
    MemoryPage* page_;
};

extern template class MemoryPageHandler<AccessRead>;
extern template class MemoryPageHandler<AccessWrite>;

class MemoryPage : public Page {
public:
    static constexpr uint32_t kPageBits = 12;
    static constexpr uint64_t kPageSize = 4096;

    // One region: no storage, both decisions ABORT_DATA_ACCESS, no marks.
    MemoryPage(uint64_t base, BusSlave& slave);
    ~MemoryPage() override;
    MemoryPage(const MemoryPage&) = delete;
    MemoryPage& operator=(const MemoryPage&) = delete;

    uint64_t base() const { return base_; }
    BusSlave& slave() const { return *slave_; }
    uint32_t shift() const { return shift_; }
    bool hasTable() const { return table_ != nullptr; }
    uint32_t regionCount() const { return 1u << (kPageBits - shift_); }
    // The region of a page offset (0 to 4095): one shift and one index.
    RegionRecord& regionOf(uint32_t offset) { return table_ ? table_[offset >> shift_] : whole_; }
    const RegionRecord& regionOf(uint32_t offset) const { return table_ ? table_[offset >> shift_] : whole_; }
    RegionRecord& regionAt(uint32_t index) { return table_ ? table_[index] : whole_; }
    const RegionRecord& regionAt(uint32_t index) const { return table_ ? table_[index] : whole_; }
    // What the page held before its first split; the only region without table.
    const RegionRecord& wholePage() const { return whole_; }
    // Bus addresses of the region of a page offset.
    loom::range_t<uint64_t> regionRange(uint32_t offset) const;
    // Makes the regions 2^shift bytes; storage pointers advance per piece.
    void splitTo(uint32_t shift);

    // The storage side, driven by the slave's maps.
    // Gives every region the storage of the map entry it lies in (the fill
    // template's storage at the region's page offset, with the shared-read
    // mark, where `useFill` and the entry provides no read storage) and the
    // entry's latencies. With `before` (the map before a provide call), a
    // side that a region's old entry provided and its new entry does not is
    // withdrawn: its grants are revoked and the region reads the fill again.
    void applyStorage(const StorageMap& now, bool useFill, const MemoryPage& fillTemplate,
                      const StorageMap* before = nullptr);
    // Revokes the read (write) channels over [first, last] (bus addresses).
    void revokeRead(uint64_t first, uint64_t last);
    void revokeWrite(uint64_t first, uint64_t last);
    // Drops the region table when one region can hold everything the regions
    // hold (contiguous storage, equal shared-read marks and latencies, no
    // decision boundary inside the page); true when it did.
    bool collapseIfLossless(const DecisionMap& reads, const DecisionMap& writes);

    // Gives the region of `offset` storage of its own.
    void makeWritable(uint32_t offset, bool allowFastRamStorage);
    void applyReadDecisions(const DecisionMap& reads);
    void applyWriteDecisions(const DecisionMap& writes);
    // The run of regions a direct-access grant around `offset` may cover,
    // and whether the other side may be granted over it too.
    struct Run {
        loom::range_t<uint64_t> range;
        bool otherSideToo = false;
    };
    Run readRunAt(uint32_t offset) const;
    Run writeRunAt(uint32_t offset) const;
    void markReadAttached(loom::range_t<uint64_t> range);
    void markWriteAttached(loom::range_t<uint64_t> range);
    // Emits CLEAR over the region and revokes its read grants when it has any.
    void clearRegion(uint32_t offset);
    void traceDirectAccess(uint32_t operation, uint64_t address, uint32_t size, const void* storage);

    // Serving requests; the end points call these.
    Tx_Result handleRead(const TransactionAttributes& attributes, RequestRecord& record, uint64_t address);
    Tx_Result handleWrite(const TransactionAttributes& attributes, RequestRecord& record, uint64_t address);
    // A plain beat (one beat of the default operation, nothing else asked)
    // within the page whose region passes accesses to the device.
    template <typename Access>
    Tx_Result handlePlainDownstream(const TransactionAttributes& attributes, RequestRecord& record,
                                    uint64_t address);

    MemoryPageHandler<AccessRead>& readEndpoint() { return readEndpoint_; }
    MemoryPageHandler<AccessWrite>& writeEndpoint() { return writeEndpoint_; }

    // The never-written-byte map of tracked memory (512 bytes, every bit set
    // when made on first use).
    uint8_t* unwrittenBytes();

private:
    // The request steps, defined where requests are served; they work on
    // the page's members directly.
    struct Requests;
    friend struct Requests;

    uint64_t base_;
    BusSlave* slave_;
    uint32_t shift_ = kPageBits;
    RegionRecord whole_;
    std::unique_ptr<RegionRecord[]> table_;
    // Destroyed in reverse order: the byte map, the write end point, the
    // read end point, then the table.
    MemoryPageHandler<AccessRead> readEndpoint_;
    MemoryPageHandler<AccessWrite> writeEndpoint_;
    std::unique_ptr<uint8_t[]> unwritten_;
};

}  // namespace qfx
