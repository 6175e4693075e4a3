/*
 * Keeps a table of address regions and answers bus reads with the 32-byte record that covers the
 * address read. The constructor wires the outer port through a bridge to the read and write
 * handlers, then fills the table from the parameters. Both handlers look records up with
 * findRegion, which appends one for uncovered space, so even a read can grow the table. Records
 * are never removed: a write trims the records at its two ends and appends its own. The first
 * match wins, so table order decides between overlapping records.
 */
#include "bus/bridge/idau.h"

#include "bus/bridge/idau_factory.h"

#include <algorithm>
#include <cstring>

#include "framework/component/component_names.h"
#include "framework/component/message_severity.h"
#include "framework/connect/behaviour_binding.h"
#include "framework/property/property_ref.h"

namespace qfx {

namespace {

constexpr uint64_t kTopAddress = ~uint64_t{0};
constexpr uint64_t kRecordBytes = sizeof(IDAURegion);

// A record that matches no address and narrows no gap.
void matchNothing(IDAURegion& region) {
    region.base = kTopAddress;
    region.limit = 0;
}

// Finishes a request in one step: each beat gets an OK status if there is a status array, and
// beatIndex moves past the last beat.
void completeRecordBeats(RequestRecord& request) {
    if (request.status != nullptr) std::memset(request.status, Tx_Result::OK, request.beats);
    request.beatIndex = request.beats;
}

uint64_t recordBytesOf(const RequestRecord& request) {
    return uint64_t{request.beats} * request.getAccessWidth();
}

}  // namespace

template <uint32_t MaxRegions>
IDAU<MaxRegions>::IDAU(const std::string& instanceName, loom::SimulationEngine* context,
                       const quorix::QEDIParameterInfo_t* parameterRecords, const loom::Params& params)
    : loom::Component(instanceName, context), parameterRecords_(parameterRecords) {
    publishPeerPort("qfxbus_s", &qfxbus_s);
    publishPeerPort("invalidate_region", &invalidate_region);
    // Named after the unit's full name, so its instance is "<unit>.bus_bridge".
    bridge_ = createBusBridge(loom::qualifiedChildName(getHierarchicalName(), "bus_bridge"), context);
    addChildComponent(bridge_);
    bridge_->findPort("device")->connectTo(&device_);
    bridgeControl_.connectTo(bridge_->findPort("control"));
    // Bus traffic enters here, passes through the bridge and comes back by way of device_ to the
    // handlers bound below.
    qfxbus_s.connectTo(bridge_->findPort("qfxbus_s"));
    loom::bindBehaviour<&IDAU::readRegionRecord>(device_.connector.read, this);
    // Debug accesses share the normal handlers, so a debug read can append a gap record, and a
    // debug write changes the table and is announced.
    loom::bindBehaviour<&IDAU::readRegionRecord>(device_.connector.debugRead, this);
    loom::bindBehaviour<&IDAU::writeRegionRecord>(device_.connector.write, this);
    loom::bindBehaviour<&IDAU::writeRegionRecord>(device_.connector.debugWrite, this);
    loadRegions(params);
}

template <uint32_t MaxRegions>
IDAU<MaxRegions>::~IDAU() = default;

template <uint32_t MaxRegions>
void IDAU<MaxRegions>::loadRegions(const loom::Params& params) {
    const auto name = [this](uint32_t index) {
        return parameterRecords_ != nullptr ? std::string(parameterRecords_[index].name)
                                            : idauParameterName(index);
    };
    const std::string countName = name(0);
    uint64_t count = loom::getPropertyUInt(loom::PropertyRef(params, countName));
    if (count > MaxRegions) {
        message(loom::kSeverityError,
                "%s: %s is %llu, but there are parameters for %u regions only; %u are loaded",
                getHierarchicalName().c_str(), countName.c_str(), static_cast<unsigned long long>(count),
                MaxRegions, MaxRegions);
        // Capped before the loop, since a higher count would index past the end of the parameter
        // records.
        count = MaxRegions;
    }
    for (uint32_t j = 0; j < count; ++j) {
        // Index 0 is the count and each region takes five: LADDR of region 2 is field 4, so its
        // index is 1 + 5 * 2 + 4 = 15.
        auto value = [&](uint32_t field) { return loom::PropertyRef(params, name(1 + 5 * j + field)); };
        const bool enable = loom::getPropertyBoolEx(value(0));
        const bool nsc = loom::getPropertyBoolEx(value(1));
        const bool exempt = loom::getPropertyBoolEx(value(2));
        const uint64_t baddr = loom::getPropertyUInt(value(3));
        const uint64_t laddr = loom::getPropertyUInt(value(4));
        IDAURegion region;
        // Both ends are widened to whole blocks: a base of 0x1010 becomes 0x1000 and a limit of
        // 0x1FF0 becomes 0x1FFF.
        region.base = baddr & ~IDAURegion::BLOCK_MASK;
        region.limit = laddr | IDAURegion::BLOCK_MASK;
        // VALID tests the limit parameter itself, because the rounded limit is never zero. NSC
        // overrides ENABLE, so NON_SECURE and NON_SECURE_CALLABLE are not set together here.
        region.attributes = (j & IDAURegion::REGION_MASK) | (laddr != 0 ? IDAURegion::VALID : 0) |
                            (enable && !nsc ? IDAURegion::NON_SECURE : 0) |
                            (nsc ? IDAURegion::NON_SECURE_CALLABLE : 0) | (exempt ? IDAURegion::EXEMPT : 0);
        regions_.push_back(region);
    }
}

// Narrows [lower, upper] to the free space around the address while it searches for a match. With
// records [0x1000, 0x1FFF] and [0x4000, 0x4FFF], address 0x2000 raises lower to 0x2000 and drops
// upper to 0x3FFF; that gap is appended with zero attributes, so VALID is clear.
template <uint32_t MaxRegions>
IDAURegion& IDAU<MaxRegions>::findRegion(uint64_t address) {
    uint64_t lower = 0;
    // Gaps lie in the 32-bit space; one above it reaches the top, so that the
    // gap made for an address holds it and no lookup appends a second one.
    uint64_t upper = address > 0xFFFFFFFF ? kTopAddress : 0xFFFFFFFF;
    for (IDAURegion& region : regions_) {
        if (lower < region.limit && region.limit < address) {
            lower = region.limit + 1;
            // Only a record whose base lies above its limit can pass this test; it bounds the gap
            // on both sides.
            if (address < region.base && region.base < upper) upper = region.base - 1;
        } else if (region.base <= address) {
            if (address <= region.limit) return region;
        } else if (region.base < upper) {
            upper = region.base - 1;
        }
    }
    IDAURegion gap;
    gap.base = lower;
    gap.limit = upper;
    regions_.push_back(gap);
    return regions_.back();
}

template <uint32_t MaxRegions>
Tx_Result IDAU<MaxRegions>::readRegionRecord(ReadTransaction tx) {
    RequestRecord& request = *tx.getRequest();
    const uint64_t address = tx.getAddress();
    const uint64_t block = address & ~IDAURegion::BLOCK_MASK;
    const IDAURegion* region = &findRegion(block);
    // The grant exposes the table's own record, so it spans a single block: address 0x1008 is
    // offset 8 in block 0x1000 and reads the record's limit.
    request.readStorage = reinterpret_cast<const uint8_t*>(region);
    request.granted = {block, block + IDAURegion::BLOCK_MASK};
    request.readGranted = 1;

    const uint64_t size = recordBytesOf(request);
    if (size != 0 && request.data != nullptr) {
        const uint64_t offset = address - block;
        // The first piece stops at the end of its block: 64 bytes from offset 8 are copied as 24,
        // 32 and 8.
        uint64_t copied = std::min(size, kRecordBytes - offset);
        std::memcpy(request.data, reinterpret_cast<const uint8_t*>(region) + offset, copied);
        for (uint64_t next = block + kRecordBytes; copied < size; next += kRecordBytes) {
            // Neighbouring blocks in one region repeat the same record, so a new lookup is needed
            // only past its limit.
            if (region->limit < next) region = &findRegion(next);
            const uint64_t bytes = std::min(size - copied, kRecordBytes);
            std::memcpy(request.data + copied, region, bytes);
            copied += bytes;
        }
    }
    completeRecordBeats(request);
    return Tx_Result::OK;
}

template <uint32_t MaxRegions>
Tx_Result IDAU<MaxRegions>::writeRegionRecord(WriteTransaction tx) {
    RequestRecord& request = *tx.getRequest();
    // The bus address of the write plays no part: base and limit in the data say what is replaced.
    // A request that is not exactly one record is refused before the table is touched.
    if (request.size < 0 || recordBytesOf(request) != kRecordBytes || request.data == nullptr)
        return Tx_Result::ABORT;
    IDAURegion written;
    std::memcpy(&written, request.data, kRecordBytes);
    written.base &= ~IDAURegion::BLOCK_MASK;
    written.limit |= IDAURegion::BLOCK_MASK;

    // Deque elements keep their place when a gap record is appended.
    IDAURegion& below = findRegion(written.base);
    IDAURegion& above = findRegion(written.limit);
    // Trimmed without wrapping: a record with nothing left on its side
    // matches no address.
    if (written.base == 0)
        matchNothing(below);
    else
        below.limit = written.base - 1;
    if (written.limit == kTopAddress)
        matchNothing(above);
    else
        above.base = written.limit + 1;
    // findRegion returns the earliest match, so without the trims above the older records would
    // still answer at both ends.
    regions_.push_back(written);

    auto& announce = invalidate_region.connector.setValue;
    // Base goes in the upper half and limit in the lower: [0x20000000, 0x2000FFFF] is sent as
    // 0x200000002000FFFF. The table has already changed, so a listener that reads back finds the
    // new record.
    if (!announce.isUnbound()) announce((written.base << 32) | (written.limit & 0xFFFFFFFF));
    completeRecordBeats(request);
    return Tx_Result::OK;
}

template class IDAU<256>;

}  // namespace qfx
