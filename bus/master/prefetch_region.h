// The prefetch regions of the streaming generator: each covers at most one
// 4 KiB page once it has been read, and serves it from a host pointer into
// memory (granted by the bus or taken from the fast RAM) or from a 4 KiB copy
// read through the bus.
#pragma once

#include <cstdint>
#include <memory>

#include "bus/channel/bus_master_observer.h"
#include "bus/channel/channel.h"
#include "bus/fastram/fast_ram.h"
#include "bus/records/request_record.h"

namespace qfx {

class StreamingTransactionGeneratorImpl;

// The bytes a region holds: a host pointer it does not own (HOST_POINTER) or
// its own 4096-byte array (OWNED; a null pointer means no buffer).
struct PrefetchBuffer {
    enum Kind : uint32_t { OWNED = 0, HOST_POINTER = 1 };
    static constexpr uint64_t kCopyBytes = 4096;

    PrefetchBuffer(uint64_t firstAddress, uint64_t lastAddress) : first(firstAddress), last(lastAddress) {}
    ~PrefetchBuffer() { freeArray(); }
    PrefetchBuffer(const PrefetchBuffer&) = delete;
    PrefetchBuffer& operator=(const PrefetchBuffer&) = delete;

    bool contains(uint64_t address) const { return first <= address && address <= last; }
    bool holdsHostPointer() const { return kind == HOST_POINTER; }
    // Forgets a host pointer; an owned array stays.
    void dropHostPointer() {
        if (kind != HOST_POINTER) return;
        data = nullptr;
        kind = OWNED;
    }
    // Frees an owned array and forgets either kind.
    void releaseBuffer() {
        freeArray();
        data = nullptr;
        kind = OWNED;
    }

    uint64_t first;
    uint64_t last;
    uint8_t* data = nullptr;
    uint32_t kind = OWNED;

protected:
    void freeArray() {
        if (kind == OWNED) delete[] data;
    }
};

class PrefetchRegion final : public PrefetchBuffer,
                             public Channel<AccessRead>::Observer,
                             public BusMasterObserver,
                             public FastRAM::DMI::Master {
public:
    // [first, last] of the window; the fast RAM is used when the bus master
    // may use it now.
    PrefetchRegion(StreamingTransactionGeneratorImpl& generator, uint64_t first, uint64_t last);
    ~PrefetchRegion() override;

    // Invalidates the private channel for everybody else, empties it and lets
    // it go.
    void releaseChannel();
    // Drops a host pointer buffer, whatever the range.
    void invalidate(uint64_t first, uint64_t last);
    // `invalidate` with [address, address + size - 1], or with an empty range
    // for size 0 or a wrapping range.
    void revoke(uint64_t address, uint64_t size);
    // Host memory for `address` through the private channel's direct access
    // at the region's first address, or null.
    uint8_t* getPlatformDMI(uint64_t address);

    // Takes a one-page, page-aligned direct grant for `address` as the buffer
    // (the region narrows to that page, ending before the next region).
    bool fetchDirect(uint64_t address);
    // Reads up to `count` bytes from `address`, never past its page or the
    // region, into the region's own array, whose first byte is `address`'s.
    // `*bytes` receives how many were read.
    bool fetchCopy(uint64_t address, uint32_t count, uint32_t* bytes);
    // The region after this one, made when a gap or the rest of the window
    // (up to `windowLast`) has none yet; null at the end.
    PrefetchRegion* nextRegion(uint64_t windowLast);

    // Channel<AccessRead>::Observer
    void channelInvalidated(Channel<AccessRead>* channel) override;
    // BusMasterObserver
    void revokeRange(uint64_t, uint64_t) override { dropHostPointer(); }
    void resetCountersChanged(bool, bool, bool) override {}
    // FastRAM::CallBack::DMIManagement
    uint8_t* getPlatformDMI(uint64_t slabBase, uint64_t) override { return getPlatformDMI(slabBase); }
    void revokeDMI(uint64_t address, uint64_t size) override { revoke(address, size); }

    // The list owns its regions.
    std::unique_ptr<PrefetchRegion> next;

private:
    // Carries out `request` at `address`: from the fast RAM when it serves
    // the address, else through the private channel.
    bool access(uint64_t address, RequestRecord& request);
    bool accessFastRam(uint64_t address, RequestRecord& request);
    Tx_Result forward(uint64_t address, RequestRecord& request);
    PrefetchRegion* insertAfter(uint64_t first, uint64_t last);

    StreamingTransactionGeneratorImpl* generator_;
    Channel<AccessRead>* channel_ = nullptr;  // one reference held
};

}  // namespace qfx
