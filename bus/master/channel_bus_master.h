// The first handler of every channel a bus master makes: it sends requests
// out through the master's bus port. It also holds the master's channel
// caches, its fast RAM permission and its deadlock trace source.
#pragma once

#include <cstdint>
#include <memory>

#include "bus/channel/channel.h"
#include "bus/channel/channel_cache.h"
#include "bus/channel/direct_access.h"
#include "bus/fastram/fast_ram.h"
#include "bus/protocol/bus_ports.h"
#include "bus/records/far_atomic.h"
#include "framework/trace/trace_source.h"
#include "runtime/process_singleton.h"

namespace qfx {

class ChannelBusMasterUncached : public Channel<AccessRead>::Handler, public Channel<AccessWrite>::Handler {
public:
    // "ArchMsg.Warning.BusDeadlockDetected": master, interconnect and slave
    // reset flags.
    class bus_deadlock_trace_t : public trace_source_t<void(bool, bool, bool)> {
    public:
        void describeFields() override;
    };

    explicit ChannelBusMasterUncached(Bus& port);
    ~ChannelBusMasterUncached() override;

    // Through "doReadAccess" / "doWriteAccess" of the bus port, unchanged.
    Tx_Result handleRequest(DownstreamRequest<AccessRead>* request) override;
    Tx_Result handleRequest(DownstreamRequest<AccessWrite>* request) override;

    // Decided once: with the fast RAM enabled in the process configuration
    // the fast RAM is held, and the permission is 1 when a master id entry
    // is "ALL" or occurs in `busPortName`.
    void decideFastRam(const char* busPortName);
    // Uses `fastRam` (not held) with `permission`: tests and benchmarks only.
    void attachFastRamForTests(FastRAM::BusMaster* fastRam, bool permission);
    FastRAM::BusMaster* fastRam() const { return fastRam_; }
    uint8_t fastRamPermission() const { return permission_; }

    Bus& busPort() const { return *port_; }

    bus_deadlock_trace_t deadlockTrace;

private:
    std::unique_ptr<ProcessSingleton::Pointer<FastRAM::BusMaster>> fastRamReference_;
    FastRAM::BusMaster* fastRam_ = nullptr;
    uint8_t permission_ = 0;
    Bus* port_;
};

class ChannelBusMaster : public ChannelBusMasterUncached {
public:
    explicit ChannelBusMaster(Bus& port) : ChannelBusMasterUncached(port) {}
    // Takes the bus-master observer off every channel before the caches go.
    ~ChannelBusMaster() override;

    // The direct atomic entry of tags-only writes: a data-less request with
    // the far-atomic record in its extension, through the read cache. True
    // whatever happens; the outcome is in the record.
    virtual bool sendAtomicRequest(uint64_t creator, far_atomic::far_atomic_request_t* request,
                                   const TransactionAttributes& attributes, uint64_t address, uint8_t* tags);

    // For the direct-access requests of the generators.
    BusMasterChannels channels() { return {&readCache, this, &writeCache, this}; }

    // "busMapChanged": revokes the mapped channels that overlap the range
    // (none for size 0 or a wrapping range), then every pending one; each
    // address map's bus-master observer hears the range.
    void revokeForBusMapChange(uint64_t base, uint64_t size);
    // Adds 1 to the master reset counter of every mapped channel.
    void countMasterReset();

    // Page flag 1: a new channel stays as wide as the interconnect leaves it.
    ChannelCache<AccessRead> readCache{1};
    ChannelCache<AccessWrite> writeCache{1};
    uint64_t atomicLatency = 0;  // of the direct atomic entry
};

}  // namespace qfx
