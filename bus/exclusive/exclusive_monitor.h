// The global exclusive monitor: decides the exclusive loads and stores of
// every master that reaches one memory through it. The owner's bus modifier
// asks `remap` for each new route; the monitor plants its observers on the
// routes it must see and keeps a small table of monitors, each Open or
// Exclusive on one granule for one master.
#pragma once

#include <cstdint>
#include <memory>

#include "bus/interconnect/remap_request.h"
#include "runtime/ca_interface.h"

namespace qfx {

class ExclusiveMonitorCheckpointInterface;

class ExclusiveMonitor {
public:
    struct Configuration {
        uint32_t number_of_monitors = 8;
        bool match_secure_state = true;
        bool match_access_width = false;
        bool apply_access_width_criteria_to_non_excl_stores = true;
        bool clear_on_stex_success = true;
        bool clear_on_stex_address_mismatch = true;
        bool clear_on_store_from_same_master = false;
        bool clear_on_atomic_from_same_master = true;
        uint32_t log2_granule_size = 0;
        uint64_t granule_mask = ~uint64_t{0};
        uint32_t shareability_domain = 3;
        uint32_t access_level = 0;

        // Sets the granule size and the mask that goes with it.
        void setGranule(uint32_t log2Size) {
            log2_granule_size = log2Size;
            granule_mask = log2Size >= 64 ? 0 : ~uint64_t{0} << log2Size;
        }
    };

    // Why a monitor changed state (the values of the TRIGGER trace field).
    enum Trigger : uint32_t {
        ExclusiveStoreSuccess = 0,
        ExclusiveStoreFail = 1,
        ExclusiveStoreSuccessOther = 2,
        StoreSame = 3,
        StoreOther = 4,
        Reset = 5,
        Evicted = 6,
        FarAtomic = 7,
        ExclusiveLoad = 9,
    };

    // The read-only view of the table; every getter answers 0 for an index
    // beyond the table.
    class DebugInterface {
    public:
        virtual ~DebugInterface() = default;
        virtual uint64_t getAddress(uint32_t index) const = 0;
        virtual bool isNonSecure(uint32_t index) const = 0;
        virtual bool isNSE(uint32_t index) const = 0;
        virtual bool isExclusive(uint32_t index) const = 0;
        virtual uint32_t getMasterId(uint32_t index) const = 0;
    };

    // Implemented by the owner.
    class ExternalInterface {
    public:
        virtual ~ExternalInterface() = default;
        // Never called by the monitor; free for the owner's own use.
        virtual void monitorNotification() {}
        // Each time a monitor goes from Exclusive to Open.
        virtual void exclusiveCleared(uint32_t masterId, uint64_t address, uint32_t log2GranuleSize,
                                      bool nonSecure, bool nse) = 0;
    };

    class Impl;

    ExclusiveMonitor(const Configuration& configuration, ExternalInterface* external);
    ~ExclusiveMonitor();
    ExclusiveMonitor(const ExclusiveMonitor&) = delete;
    ExclusiveMonitor& operator=(const ExclusiveMonitor&) = delete;

    // The per-transaction decision; always 0.
    uint32_t remap(RemapRequest& request);
    // Clears every Exclusive monitor with trigger Reset.
    void reset();
    // Creates the trace sources in the trace registry of `debugInterface`.
    void createTraceSources(quorix::CAInterface* debugInterface);
    // Made on the first call on `context`, the same object afterwards; none
    // without a monitor.
    ExclusiveMonitorCheckpointInterface* getCheckpointInterface(quorix::CAInterface* context);
    DebugInterface* getDebugInterface() const;
    Impl* impl() const { return impl_.get(); }

private:
    std::unique_ptr<Impl> impl_;
    std::unique_ptr<ExclusiveMonitorCheckpointInterface> checkpoint_;
};

}  // namespace qfx
