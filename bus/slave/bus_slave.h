// The bus slave ("QFXBusSlave"): maps its address space onto 4 KiB pages,
// serves memory from host storage, hands register accesses to its owner's
// device port and grants masters direct host pointers to runs of storage.
// Pages and region storage are made lazily, on first use.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "bus/master/legacy_transaction_adapter.h"
#include "bus/protocol/bus_ports.h"
#include "bus/slave/access_maps.h"
#include "bus/slave/memory_page.h"
#include "bus/slave/slave_config.h"
#include "bus/topology/bus_node.h"
#include "framework/component/component.h"
#include "framework/protocol/signal_port.h"
#include "framework/trace/event_source_base.h"

namespace qfx {

class BusSlave : public loom::Component {
public:
    class BusSlave_QEDI;
    // Serves the transaction behaviours of "qfxbus_s" through its request path.
    using LegacyTransactionAdapter = qfx::LegacyTransactionAdapter;

    // `widthCode` 0 to 4 for 1 to 16 bytes, -1 when not a power of two up to
    // 16. Without a simulation context the slave has no debug interface.
    BusSlave(const std::string& name, loom::SimulationEngine* context, uint64_t size, int32_t widthCode);
    ~BusSlave() override;

    // Storage that lives as long as the slave: `length` bytes for the region
    // at `address`. With the fast RAM configured and `allowFastRamStorage`,
    // it lies in the 64 MiB block of that address (`inBlock`), which holds
    // the fill pattern or what the fast RAM wrote and must not be filled.
    struct Storage {
        uint8_t* pointer = nullptr;
        bool inBlock = false;
    };
    Storage allocateRegionStorage(uint64_t length, uint64_t address, bool allowFastRamStorage);
    uint8_t* allocateStorage(uint64_t length, uint64_t address, bool allowFastRamStorage) {
        return allocateRegionStorage(length, address, allowFastRamStorage).pointer;
    }

    // The bus port's channel behaviours and the device port's revocation.
    Tx_Result doReadAccess(DownstreamRequest<AccessRead>* request);
    Tx_Result doWriteAccess(DownstreamRequest<AccessWrite>* request);
    void revokePrefetch(RevokeTransaction* handle, loom::range_t<unsigned long> range);
    // The reset port: Asserted (0) invalidates every channel.
    void setResetValue(loom::SignalState state);

    // The control port's fifteen behaviours.
    void setFillPattern(unsigned int pattern1, unsigned int pattern2);
    void setAccess(unsigned long base, unsigned long top, accessType type, accessMode mode);
    const unsigned char* getReadStorage(unsigned long address, unsigned long* limit);
    unsigned char* getWriteStorage(unsigned long address, unsigned long* limit);
    unsigned int getRegionIterHandle();
    bool getNextRegionInfo(unsigned int handle, QFXBusSlaveRegionInfo* info);
    void closeRegionIterHandle(unsigned int handle);
    void provideReadStorage(unsigned long base, unsigned long limit, const unsigned char* storage);
    void provideReadStorageEx(unsigned long base, unsigned long limit, const unsigned char* storage,
                              double readLatency);
    void provideWriteStorage(unsigned long base, unsigned long limit, unsigned char* storage);
    void provideWriteStorageEx(unsigned long base, unsigned long limit, unsigned char* storage,
                               double writeLatency);
    void provideReadWriteStorage(unsigned long base, unsigned long limit, unsigned char* storage);
    void provideReadWriteStorageEx(unsigned long base, unsigned long limit, unsigned char* storage,
                                   double readLatency, double writeLatency);
    void configure(slave_config_t* config);
    // The control behaviour "reset": makes every route stale, keeps the data.
    void resetControl();

    // The page holding `address` (reduced modulo the size), made on first use.
    MemoryPage* getPage(uint64_t address);
    // Enters [base, limit) into the storage map (limit 0: to the top; kind
    // bit 0 read storage, bit 1 write storage) and re-applies it to the pages
    // it covers. Latencies are in ticks per byte.
    void provideStorage(uint64_t base, uint64_t limit, const uint8_t* storage, int32_t kind,
                        uint64_t readTicks, uint64_t writeTicks);
    void invalidateAllChannels();
    bool isPage(const MemoryPage* page) const { return pageSet_.count(page) != 0; }

    // What the pages read.
    const slave_config_t& config() const { return config_; }
    int32_t maxAccessWidth() const { return widthCode_; }
    uint64_t size() const { return size_; }
    // The page every new page reads unwritten bytes from; its storage, filled
    // with the fill pattern, is made on first use.
    MemoryPage& fillTemplate();
    const DecisionMap& readDecisions() const { return readDecisions_; }
    const DecisionMap& writeDecisions() const { return writeDecisions_; }
    const StorageMap& storageMap() const { return storage_; }
    loom::SimulationEngine* context() const { return context_; }

    // The device port's four transaction behaviours, inline: a device page's
    // every access goes through one of them.
    Tx_Result downstreamRead(ReadTransaction tx) { return device_.connector.read(tx); }
    Tx_Result downstreamWrite(WriteTransaction tx) { return device_.connector.write(tx); }
    Tx_Result downstreamDebugRead(ReadTransaction tx) { return device_.connector.debugRead(tx); }
    Tx_Result downstreamDebugWrite(WriteTransaction tx) { return device_.connector.debugWrite(tx); }
    // Whether nothing (no behaviour, no default, no observer) answers the
    // device port's debug reads or writes.
    bool offersNoDebugAccess(bool read) {
        return read ? device_.connector.debugRead.isUnbound() : device_.connector.debugWrite.isUnbound();
    }

    // Trace events; nothing happens without a debug interface.
    void traceDirectAccess(uint32_t operation, uint64_t address, uint32_t size, uint64_t storage);
    void traceUninitializedRead(uint64_t address, uint8_t widthBits, uint32_t byteMask);
    void traceUnmonitoredExclusive(uint64_t address, bool nonSecure, uint32_t direction);
    void traceAtomicAccess(const ReadTransaction& tx, const uint8_t* stored);
    // Whether a "DMI_BUS_SLAVE" event would go anywhere (a consumer or the
    // printer bypass); checked on every access, so it is one load and a test.
    bool dmiTraceWanted() const { return dmiSource_ != nullptr && dmiSource_->wouldEmit(); }

    // Gates of the common access path, recomputed by configure().
    bool plainServed() const { return plainServed_; }          // class 18 on, no tracked memory
    uint32_t fastSizeLimit() const { return fastSizeLimit_; }  // largest beat size code served

    // Host bytes held for region storage (heap and touched mappings count
    // their full size).
    uint64_t storageBytes() const;

    // The ports, for owners and tests.
    Bus& busPort() { return qfxbus_s_; }
    Device& devicePort() { return device_; }
    BusSlaveControl& controlPort() { return control_; }
    loom::Signal& resetPort() { return reset_; }
    SlaveBusNode& node() { return node_; }

private:
    // Construction, configuration and trace helpers (bus_slave.cpp).
    void recomputeGates();

    // Storage helpers (bus_slave_storage.cpp).
    // Repeats the two fill words over `length` bytes (a multiple of 8).
    void writeFillPattern(uint8_t* bytes, uint64_t length) const;
    // A latency in seconds per byte, in scheduler ticks.
    uint64_t latencyTicks(double seconds) const;

    // Control helpers (bus_slave_control.cpp).

    SlaveBusNode node_;
    Bus qfxbus_s_{false};
    Device device_;
    BusSlaveControl control_;
    loom::Signal reset_;
    // After the ports: it goes before them, and before the bus master child.
    LegacyTransactionAdapter legacyAdapter_{qfxbus_s_, getName(), *this};
    loom::SimulationEngine* context_;
    std::unique_ptr<BusSlave_QEDI> qedi_;
    const loom::EventSourceBase* dmiSource_ = nullptr;  // the QEDI's "DMI_BUS_SLAVE"

    uint64_t size_;
    int32_t widthCode_;
    slave_config_t config_;
    uint32_t fillPattern_[2] = {0, 0};

    std::unique_ptr<MemoryPage> fillTemplate_;
    std::map<uint64_t, std::unique_ptr<MemoryPage>> pages_;
    std::unordered_set<const MemoryPage*> pageSet_;  // validates revokePrefetch handles
    DecisionMap readDecisions_{DO_DOWNSTREAM_BUS_ACCESS};
    DecisionMap writeDecisions_{DO_DOWNSTREAM_BUS_ACCESS};
    StorageMap storage_;

    struct Buffer {
        void* pointer;
        std::size_t bytes;
        bool mapped;            // freePages, else the aligned heap
        std::size_t alignment;  // of a heap buffer
    };
    std::vector<Buffer> buffers_;
    std::unordered_map<uint64_t, uint8_t*> blocks_;  // block number -> 64 MiB mapping

    uint32_t nextIterator_ = 1;
    std::map<uint32_t, std::vector<QFXBusSlaveRegionInfo>> iterators_;

    bool fastRam_ = false;  // the fast RAM is configured (read once)
    bool plainServed_ = true;
    uint32_t fastSizeLimit_ = 2;
};

}  // namespace qfx
