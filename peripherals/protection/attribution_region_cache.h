// The attribution labeller's region cache: every region record the
// attribution unit answered, keyed by the region's limit, with the entry
// that answered last tested first. A miss asks the record source for the
// record of the address's 32-byte block.
#pragma once

#include <cstdint>
#include <map>

#include "bus/bridge/idau_region.h"
#include "bus/records/transaction_attributes.h"
#include "peripherals/protection/attribution_label.h"

namespace loom::periph {

// Where the cache reads the records it does not hold.
class RegionRecordSource {
public:
    // False while nothing answers: a lookup then writes no answer.
    virtual bool connected() = 0;
    // The record of the 32-byte block at `block`, read with `attributes`;
    // false when the read failed (`record` is then not used).
    virtual bool readRecord(uint64_t block, const qfx::TransactionAttributes& attributes,
                            qfx::IDAURegion& record) = 0;

protected:
    ~RegionRecordSource() = default;
};

class AttributionRegionCache {
public:
    enum class Outcome {
        HIT,          // answered from a cached record
        MISS,         // answered from a record read now (`fresh`)
        UNCONNECTED,  // no source: the answer is left as the caller preset it
        READ_FAILED,  // not valid up to the end of the page; nothing cached
    };
    struct Lookup {
        Outcome outcome;
        qfx::IDAURegion fresh;  // the record a miss read
    };

    explicit AttributionRegionCache(RegionRecordSource& source) : source_(source) {}

    // The answer for `address` into `answer` (untouched when unconnected).
    // An answer whose record does not hold the address (a record above or
    // below it) is not valid, up to the end of the address's 4 KiB page.
    Lookup lookup(uint64_t address, const qfx::TransactionAttributes& attributes, RegionAnswer& answer);
    // Drops every record whose limit is at or above `start`, whatever the
    // end of the range, and forgets the last hit.
    void invalidateFrom(uint64_t start);
    void forgetLastHit() { lastHit_ = nullptr; }

    std::size_t size() const { return records_.size(); }

private:
    static void decode(const qfx::IDAURegion& record, uint64_t address, RegionAnswer& answer);

    RegionRecordSource& source_;
    std::map<uint64_t, qfx::IDAURegion> records_;
    const qfx::IDAURegion* lastHit_ = nullptr;
};

}  // namespace loom::periph
