// The monitor behind the handle: the table of monitors, the clearing rules
// and the Snoopers that see the watched accesses where they complete.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "bus/channel/channel.h"
#include "bus/exclusive/exclusive_monitor.h"
#include "bus/exclusive/monitor_trace.h"
#include "framework/checkpoint/serialization_interface.h"

namespace qfx {

// The width code of an access of `bytes` bytes: 0 to 4 for 1 to 16, -1 for
// any other count.
inline int32_t widthCode(uint32_t bytes) {
    RequestRecord sized;
    sized.setAccessWidth(bytes);
    return sized.size;
}

class ExclusiveMonitor::Impl : public cp::Serializable, public ExclusiveMonitor::DebugInterface {
public:
    // One entry of the table.
    struct Monitor {
        Impl* owner = nullptr;
        uint64_t page = 0;
        uint64_t address = 0;  // masked with the granule mask
        bool open = true;
        uint8_t security = 0;  // bit 0 non-secure, bit 1 NSE
        int32_t width = -1;
        uint32_t masterId = 0;

        bool ownedBy(uint32_t master) const { return !open && masterId == master; }
        bool inPage(uint8_t bits, uint64_t pageAddress, bool compareSecurity) const {
            return !open && page == pageAddress && (!compareSecurity || security == bits);
        }
    };

    // The identity of a watched stream of accesses.
    struct MonitorAttributes {
        uint32_t masterId;
        uint8_t security;
        Impl* monitor;
    };

    class Snooper;
    class ExclSnooper;
    class NonExclSnooper;

    Impl(const Configuration& configuration, ExternalInterface* external);
    ~Impl() override;

    // Saves, compares or restores "next_evict_id" and "monitors" in the
    // object `name`.
    void serialize(const char* name, cp::SerializationInterface* serializer) override;

    // Creates the two trace sources in the component's trace registry.
    virtual void createTraceSources(quorix::CAInterface* debugInterface);
    uint32_t remap(RemapRequest& request);
    void reset();
    // Emits one GLOBAL_MONITOR event.
    virtual void traceMonitorEvent(uint32_t masterId, bool open, uint64_t address, bool nonSecure,
                                   int32_t width, Trigger trigger);

    uint64_t getAddress(uint32_t index) const override;
    bool isNonSecure(uint32_t index) const override;
    bool isNSE(uint32_t index) const override;
    bool isExclusive(uint32_t index) const override;
    uint32_t getMasterId(uint32_t index) const override;

    const Configuration& configuration() const { return config_; }
    uint32_t inUseCount() const { return inUse_; }
    uint32_t nextEvictId() const { return nextEvictId_; }
    const MonitorTrace& traceSources() const { return trace_; }
    void setClearOn(Trigger trigger, bool on) { clearOn_[trigger] = on; }

    // --- the algorithms the Snoopers run (address `a` at the monitor) ---
    Tx_Result exclusiveLoad(const MonitorAttributes& who, DownstreamRequest<AccessRead>* request);
    Tx_Result exclusiveStore(const MonitorAttributes& who, DownstreamRequest<AccessWrite>* request);
    Tx_Result ordinaryStore(const MonitorAttributes& who, DownstreamRequest<AccessWrite>* request);
    // Sets entry `index` Exclusive and revokes the write routes that could
    // bypass it over [requestAddress, +granule).
    void setExclusive(uint32_t index, uint32_t master, uint8_t security, uint64_t address, int32_t width,
                      uint64_t requestAddress, uint64_t channelKey);
    // Finds or creates the Snooper of (master, security bits).
    Snooper& snooper(uint32_t master, uint8_t security);

private:
    static constexpr uint32_t kClearFlags = 8;

    bool securityDiffers(const Monitor& entry, uint8_t security) const {
        return config_.match_secure_state && entry.security != security;
    }
    bool widthDiffers(const Monitor& entry, int32_t width) const {
        return config_.match_access_width && entry.width != width;
    }
    // Index of the entry that an exclusive load of `master` takes.
    uint32_t takeEntry(uint32_t master);
    // Exclusive to Open when the trigger's flag is on.
    void clear(uint32_t index, Trigger trigger);
    // Whether the exclusive store of `who` at `address` succeeds.
    bool storeCheck(const MonitorAttributes& who, uint64_t address, int32_t width);
    void farAtomic(const MonitorAttributes& who, uint64_t address, int32_t width);
    // One element of "monitors"; a restored Exclusive one sets entry `index`.
    void serializeEntry(uint32_t index, cp::SerializationInterface* serializer, bool restoring);
    void trace(const Monitor& entry, Trigger trigger) {
        traceMonitorEvent(entry.masterId, entry.open, entry.address, (entry.security & 1) != 0, entry.width,
                          trigger);
    }

    Configuration config_;
    std::vector<Monitor> table_;
    ExternalInterface* external_;
    bool clearOn_[kClearFlags];
    uint32_t nextEvictId_ = 0;
    uint32_t inUse_ = 0;
    std::unordered_map<uint64_t, std::unique_ptr<Snooper>> snoopers_;
    MonitorTrace trace_;
};

}  // namespace qfx
