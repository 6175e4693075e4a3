/*
 * Answers attribution lookups from cached region records and reads a record from the source on a
 * miss. A lookup tries the last hit, then the map, then the source, and decode turns the chosen
 * record into flags and a length. The last hit points into the map, so erasing records must also
 * clear it.
 */
#include "peripherals/protection/attribution_region_cache.h"

namespace loom::periph {

namespace {

constexpr uint64_t kCacheBlockMask = qfx::IDAURegion::BLOCK_MASK;
constexpr uint64_t kCachePageLast = 0xFFF;

// Not valid, up to the end of the page that holds `address`.
void unattributedToPageEnd(uint64_t address, RegionAnswer& answer) {
    answer = RegionAnswer{};
    // For 0x1234 the length is 0x1FFF - 0x1234 + 1 = 0xDCC.
    answer.length = (address | kCachePageLast) - address + 1;
}

}  // namespace

AttributionRegionCache::Lookup AttributionRegionCache::lookup(uint64_t address,
                                                              const qfx::TransactionAttributes& attributes,
                                                              RegionAnswer& answer) {
    if (lastHit_ != nullptr && lastHit_->matches(address)) {
        decode(*lastHit_, address, answer);
        return {Outcome::HIT, {}};
    }
    // Keys are region limits, so this finds the lowest limit at or above the address; the base
    // check rejects a region that starts beyond it.
    const auto found = records_.lower_bound(address);
    if (found != records_.end() && found->second.base <= address) {
        lastHit_ = &found->second;
        decode(*lastHit_, address, answer);
        return {Outcome::HIT, {}};
    }
    if (!source_.connected()) return {Outcome::UNCONNECTED, {}};
    qfx::IDAURegion fresh;
    if (!source_.readRecord(address & ~kCacheBlockMask, attributes, fresh)) {
        unattributedToPageEnd(address, answer);
        return {Outcome::READ_FAILED, {}};
    }
    // An entry already under this limit stays; the answer is the fresh one's.
    lastHit_ = &records_.try_emplace(fresh.limit, fresh).first->second;
    // The record is cached even when it does not hold the address; decode then answers not valid,
    // and the outcome is still MISS.
    decode(fresh, address, answer);
    return {Outcome::MISS, fresh};
}

void AttributionRegionCache::invalidateFrom(uint64_t start) {
    // With limits 0x1FFF and 0x2FFF, a start of 0x2000 drops only the second record.
    records_.erase(records_.lower_bound(start), records_.end());
    lastHit_ = nullptr;
}

void AttributionRegionCache::decode(const qfx::IDAURegion& record, uint64_t address, RegionAnswer& answer) {
    if (!record.matches(address)) {
        unattributedToPageEnd(address, answer);
        return;
    }
    answer.valid = (record.attributes & qfx::IDAURegion::VALID) != 0;
    // Secure is the absence of the non-secure flag, so it must also require a valid record;
    // otherwise an invalid one would read as secure.
    answer.secure = answer.valid && (record.attributes & qfx::IDAURegion::NON_SECURE) == 0;
    answer.nsc = answer.valid && (record.attributes & qfx::IDAURegion::NON_SECURE_CALLABLE) != 0;
    answer.exempt = answer.valid && (record.attributes & qfx::IDAURegion::EXEMPT) != 0;
    // A region of the whole address space: 2^64 bytes, one short.
    answer.length = record.limit - address + 1;
    if (answer.length == 0) answer.length = ~uint64_t{0};
}

}  // namespace loom::periph
