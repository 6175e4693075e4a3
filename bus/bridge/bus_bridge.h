// The bus bridge ("QFXBusBridge"): serves the requests that reach its bus
// port "qfxbus_s" through plain read and write calls on its device port
// "device", so that a component with only a device side can sit behind the
// bus. Channels end at the bridge's end points, one per 4 KiB page and
// direction; ranges of host memory that the device grants are cached and
// answer later accesses without a device call; a read that asks for it
// revokes the page's write routes, and the next write there revokes the
// read routes again. Counters, the "BRIDGE_DMI" trace source and a dump of
// the cache show what it does.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "bus/bridge/bridge_counters.h"
#include "bus/bridge/bridge_opal_instance.h"
#include "bus/bridge/bridge_trace.h"
#include "bus/bridge/dmi_cache.h"
#include "bus/protocol/bus_ports.h"
#include "bus/slave/request_endpoint.h"
#include "bus/slave/slave_config.h"
#include "bus/topology/bus_node.h"
#include "framework/component/component.h"
#include "framework/component/program_end.h"
#include "framework/protocol/signal_port.h"

namespace glr {
class QEDITraceStub;
}

// The bridge's control port: both behaviours are the bridge's.
#define ZRK_QFX_BUS_BRIDGE_CONTROL(B, C)                              \
    B(C, slave, revokePrefetch, void, (unsigned long, unsigned long)) \
    B(C, slave, configure, void, (qfx::slave_config_t*))

namespace qfx {

ZRK_PORT_CLASS(BusBridgeControl, ZRK_QFX_BUS_BRIDGE_CONTROL)

class QFXBusBridgeImpl;

// One page's (or, for whole-space channels, key 0's) end point of one
// direction: keeps the channels that end there and hands their requests to
// the bridge.
template <typename Access>
class BridgeHandlerImpl : public DownstreamRequestEndpoint<Access> {
public:
    explicit BridgeHandlerImpl(QFXBusBridgeImpl& bridge) : bridge_(bridge) {}
    Tx_Result handleRequest(DownstreamRequest<Access>* request) override;

private:
    QFXBusBridgeImpl& bridge_;
};

class QFXBusBridgeImpl : public loom::Component {
public:
    static constexpr uint32_t kMinRangeToCache = 4096;
    static constexpr uint64_t kPageMask = 0xFFF;  // end points and revocations go by 4 KiB page

    struct Settings {
        uint32_t minRangeToCache = kMinRangeToCache;  // raised to kMinRangeToCache
        std::string dmiContainerType;                 // "FullAttr" or anything
        std::string countersFileName;
        std::string dumpDmiFileName;
    };

    // `instanceName` is "parent path:own name"; `context` may be null.
    QFXBusBridgeImpl(const std::string& instanceName, loom::SimulationEngine* context,
                     const Settings& settings);
    ~QFXBusBridgeImpl() override;

    // "qfxbus_s": picks the end point of the request's page and ends the
    // channel there; reads first answer a waiting bus discovery step.
    Tx_Result doReadAccess(DownstreamRequest<AccessRead>* request);
    Tx_Result doWriteAccess(DownstreamRequest<AccessWrite>* request);
    // The read and write paths of the end points.
    template <typename Access>
    Tx_Result serve(const TransactionAttributes& attributes, RequestRecord& request, uint64_t address);

    // "control": the device side gives up [start, end]: routes and cached
    // ranges over it are dropped.
    void revokePrefetch(unsigned long start, unsigned long end);
    void configure(slave_config_t* config) { config_ = *config; }
    // "reset" asserted counts a slave reset into every channel; "dump_dmi"
    // asserted dumps the cache.
    void setResetValue(loom::SignalState state);
    void setDumpValue(loom::SignalState state);

    BridgeCounters& counters() { return counters_; }
    DMICache_ST& cache() { return cache_; }
    const slave_config_t& config() const { return config_; }
    uint32_t minRangeToCache() const { return minRangeToCache_; }
    std::size_t endPointCount(bool read) const {
        return read ? readEndPoints_.size() : writeEndPoints_.size();
    }
    // The inclusive ranges whose read routes the next write over them revokes,
    // by page.
    const std::map<uint64_t, AddressRange>& revokeReadOnWrite() const { return revokeReadOnWrite_; }
    QFXBusBridgeTrace::dmi_bridge_trace_t& dmiTrace() { return dmiTrace_; }
    // The debug-and-trace instance; null when the context offers no
    // "loom.CAOpalInterface".
    opal::r0main::OpalInstance* debugInstance() { return opal_ ? &opal_->instance() : nullptr; }
    BridgeBusNode& node() { return node_; }

    Bus qfxbus_s{false};
    Device device;
    BusBridgeControl control;
    loom::Signal reset;
    loom::Signal dump_dmi;

private:
    template <typename Access>
    using EndPoints = std::map<uint64_t, std::unique_ptr<BridgeHandlerImpl<Access>>>;

    template <typename Access>
    EndPoints<Access>& endPoints();
    template <typename Access>
    Tx_Result enter(DownstreamRequest<Access>* request);
    template <typename Access>
    void sampleChannelCount();
    template <typename Access>
    bool lookUp(const TransactionAttributes& attributes, RequestRecord& request, uint64_t address);
    template <typename Access>
    Tx_Result callDevice(const TransactionAttributes& attributes, RequestRecord& request, uint64_t address);
    // Caches the grant of the direction of `Access` that `request` carries.
    template <typename Access>
    void cacheGrant(const TransactionAttributes& attributes, const RequestRecord& request, uint64_t address,
                    AddressRange range);
    // Notifies the channels of the end points of `Access` over [start, end].
    template <typename Access>
    void revokeRoutes(uint64_t start, uint64_t end);
    void revokeWriteOnRead(uint64_t address, AddressRange grant);
    void revokeReadOnWriteOver(uint64_t address, const RequestRecord& request);
    // Answers a waiting discovery step through the device; false when none waits.
    bool answerDiscovery(DownstreamRequest<AccessRead>* request);

    BridgeBusNode node_;
    slave_config_t config_;
    uint32_t minRangeToCache_;
    EndPoints<AccessRead> readEndPoints_;
    EndPoints<AccessWrite> writeEndPoints_;
    std::map<uint64_t, AddressRange> revokeReadOnWrite_;
    BridgeCounters counters_;
    // The report is written when the program ends, as by the destructor.
    loom::ProgramEndStep countersEnd_{[this] { counters_.close(); }};
    // Its statistics read counters_: the destructor closes the counters
    // (their report) first, then lets the instance go, then their values.
    std::unique_ptr<BridgeOpalInstance> opal_;
    DMICache_ST cache_;
    std::unique_ptr<glr::QEDITraceStub> stub_;
    QFXBusBridgeTrace::dmi_bridge_trace_t dmiTrace_;
};

extern template class BridgeHandlerImpl<AccessRead>;
extern template class BridgeHandlerImpl<AccessWrite>;

// A bridge with the default settings.
QFXBusBridgeImpl* createBusBridge(const std::string& instanceName, loom::SimulationEngine* context);

}  // namespace qfx
