// The record of one access in flight, shared by every hop of its route.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bus/records/bus_declarations.h"
#include "bus/records/metadata_view.h"
#include "bus/records/range.h"
#include "bus/records/tx_result.h"

namespace qfx {

// The polymorphic base of request extensions.
class UserPayloadBase {
public:
    virtual ~UserPayloadBase() = default;
};

struct RequestRecord {
    static constexpr uint32_t OPERATION_DEFAULT = 18;  // plain reads and writes
    // Request-flag bits 2-3: permissions that each channel hop may only clear.
    static constexpr uint8_t PERMISSION_SHIFT = 2;
    static constexpr uint8_t PERMISSION_MASK = 0x0C;

    uint32_t operation = OPERATION_DEFAULT;
    uint32_t reserved0 = 0;
    uint32_t reserved1 = 0;
    uint8_t requestFlags = 0;
    uint8_t* data = nullptr;  // the current beat while a burst is walked
    UserPayloadBase* extension = nullptr;
    uint8_t* writeStorage = nullptr;
    const uint8_t* readStorage = nullptr;
    MemoryPage* terminatingPage = nullptr;
    loom::range_t<uint64_t> granted;  // the direct-access grant
    uint8_t directWanted = 0;
    uint8_t writeToo = 0;
    uint8_t grantFlag = 0;
    uint8_t readGranted = 0;
    uint8_t writeGranted = 0;
    uint8_t* tagBuffer = nullptr;
    uint64_t tagPosition = 0;
    MetaDataView metadata;
    uint64_t latency = 0;
    uint64_t readLatency = 0;
    uint64_t writeLatency = 0;
    uint32_t beats = 0;
    uint8_t* status = nullptr;  // one response byte per beat
    uint32_t beatIndex = 0;
    int32_t size = -1;  // log2 of the beat bytes; -1 no size

    uint32_t permissionBits() const { return (requestFlags & PERMISSION_MASK) >> PERMISSION_SHIFT; }
    // Keeps only the permission bits that `allowed` (0-3) also has.
    void narrowPermissions(uint32_t allowed) {
        requestFlags &= static_cast<uint8_t>(~PERMISSION_MASK | (allowed << PERMISSION_SHIFT));
    }

    // Bytes of one beat: 2^size; 0 without size, and 0 for a size code too
    // large to count (32 or more), which no path serves.
    uint32_t getAccessWidth() const { return static_cast<uint32_t>(size) < 32 ? 1u << size : 0u; }
    // size 0-4 for 1, 2, 4, 8, 16 bytes; -1 for any other count.
    void setAccessWidth(uint32_t bytes) {
        switch (bytes) {
            case 1:
                size = 0;
                break;
            case 2:
                size = 1;
                break;
            case 4:
                size = 2;
                break;
            case 8:
                size = 3;
                break;
            case 16:
                size = 4;
                break;
            default:
                size = -1;
                break;
        }
    }

    // Records the current beat's response and steps to the next beat; after
    // the last beat the data pointer returns to the first. True while beats
    // remain.
    bool completeBeat(Tx_Result response) {
        if (beatIndex >= beats) return false;
        if (status != nullptr) status[beatIndex] = static_cast<uint8_t>(response.status);
        uint8_t* firstBeat = firstBeatData();
        ++beatIndex;
        data = beatIndex < beats ? beatData(firstBeat, beatIndex) : firstBeat;
        return beatIndex < beats;
    }
    // Puts the data pointer on beat n, also when n is the beat count.
    void setBeatIndex(uint32_t n) {
        data = beatData(firstBeatData(), n);
        beatIndex = n;
    }
    // Moves to beat n; n equal to the beat count puts the data pointer back on
    // the first beat.
    void moveToBeat(uint32_t n) {
        uint8_t* firstBeat = firstBeatData();
        data = n == beats ? firstBeat : beatData(firstBeat, n);
        beatIndex = n;
    }

    // Grant bookkeeping of the channel hops.
    void clearGrantFields() {
        writeStorage = nullptr;
        readStorage = nullptr;
        granted = {};
        metadata.reset();
    }
    void dropWriteGrant() {
        writeStorage = nullptr;
        writeGranted = 0;
        metadata.permissions &= MetaDataView::READ_BITS;
        if (readStorage == nullptr || !directWanted || granted.empty()) metadata.reset();
    }
    void dropReadGrant() {
        readStorage = nullptr;
        readGranted = 0;
        metadata.permissions &= MetaDataView::WRITE_BITS;
        if (writeStorage == nullptr || !directWanted || granted.empty()) metadata.reset();
    }
    void dropEveryGrant() {
        clearGrantFields();
        readGranted = 0;
        writeGranted = 0;
        grantFlag = 0;
    }

private:
    // While the index is below the count, data points at beat beatIndex;
    // otherwise at the first beat.
    uint8_t* firstBeatData() const { return beatIndex < beats ? beatData(data, -int64_t{beatIndex}) : data; }
    uint8_t* beatData(uint8_t* firstBeat, int64_t beat) const {
        return firstBeat == nullptr ? nullptr : firstBeat + beat * getAccessWidth();
    }
};
static_assert(offsetof(RequestRecord, requestFlags) == 12);
static_assert(offsetof(RequestRecord, data) == 16);
static_assert(offsetof(RequestRecord, terminatingPage) == 48);
static_assert(offsetof(RequestRecord, granted) == 56);
static_assert(offsetof(RequestRecord, directWanted) == 72);
static_assert(offsetof(RequestRecord, writeGranted) == 76);
static_assert(offsetof(RequestRecord, tagBuffer) == 80);
static_assert(offsetof(RequestRecord, metadata) == 96);
static_assert(offsetof(RequestRecord, latency) == 128);
static_assert(offsetof(RequestRecord, beats) == 152);
static_assert(offsetof(RequestRecord, status) == 160);
static_assert(offsetof(RequestRecord, beatIndex) == 168);
static_assert(offsetof(RequestRecord, size) == 172);
static_assert(sizeof(RequestRecord) == 176);

}  // namespace qfx
