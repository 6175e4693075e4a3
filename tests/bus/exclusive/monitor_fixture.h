// A global exclusive monitor in front of a small memory, with the part of an
// interconnect that the monitor relies on: each access asks `remap`, builds
// a channel whose chain holds the chosen observer before the memory, and
// sends the access down it. The monitor's events come back as short texts.
#pragma once

#include <cstring>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "bus/exclusive/exclusive_monitor.h"
#include "bus/exclusive/exclusive_monitor_impl.h"
#include "framework/trace/component_trace.h"
#include "framework/trace/ostream_bypass_trace_consumer.h"
#include "tests/bus/channel/channel_fixture.h"

namespace qfx::testing {

// The results the monitor's scenarios expect.
constexpr auto OK = Tx_Result::OK;
constexpr auto EXCL_ABORT = Tx_Result::EXCLUSIVEABORT;

// A remap request that nothing captures or completes.
struct PlainRemapRequest : RemapRequest {
    PlainRemapRequest(TransactionAttributes& attributes, uint64_t address, bool isRead)
        : RemapRequest(attributes, address, 0, isRead) {
        live_attributes = &attributes;
    }
    CapturedTransaction* captureTransaction() override { return nullptr; }
    void completeTransaction(const Tx_Result&) override {}
};

// Answers "loom.ComponentTrace" with its registry.
struct TraceHost : quorix::CAInterface {
    loom::ComponentTrace registry;
    quorix::CAInterface* findInterface(const char* name, uint32_t, uint32_t*) override {
        return std::strcmp(name, "loom.ComponentTrace") == 0 ? &registry : nullptr;
    }
};

// 64 KiB of bytes; counts what reaches it.
template <typename Access>
struct Memory : Channel<Access>::Handler {
    uint8_t* bytes;
    int calls = 0;
    explicit Memory(uint8_t* storage) : bytes(storage) {}
    Tx_Result handleRequest(DownstreamRequest<Access>* request) override {
        ++calls;
        RequestRecord& record = *request->request;
        uint8_t* cell = bytes + (request->address & 0xFFFF);
        if (Access::isRead)
            std::memcpy(record.data, cell, record.getAccessWidth());
        else
            std::memcpy(cell, record.data, record.getAccessWidth());
        return Tx_Result::OK;
    }
};

struct Access {
    uint32_t master = 1;
    uint64_t address = 0;
    bool read = false;
    bool exclusive = false;
    int32_t size = 2;  // log2 bytes
    uint32_t security = attr::SECURE;
    uint32_t flags = 0;  // further attribute bits
    uint32_t atomicKind = attr::ATOMIC_NONE;
    uint64_t data = 0;
};

struct Cleared {
    uint32_t master;
    uint64_t address;
    bool operator==(const Cleared& o) const { return master == o.master && address == o.address; }
};

// Prints the monitor's two trace sources and reads their events back:
// GLOBAL_MONITOR events as "<master>:<trigger>", MONITOR_TRANSACTION events
// as "<type>:<master>:<response>", in order. Declare it before whatever owns
// the sources.
class MonitorTraceLog {
public:
    void attach(loom::EventSourceBase* globalMonitor, loom::EventSourceBase* monitorTransaction) {
        glr::OstreamBypassTraceConsumer::Options options;
        options.format = 1;
        printer_ = glr::OstreamBypassTraceConsumer::create(&trace_, options);
        printer_->attachSource(globalMonitor);
        printer_->attachSource(monitorTransaction);
    }

    // The events since the last call.
    std::vector<std::string> events() {
        static const std::regex global("GLOBAL_MONITOR: MASTER_ID: 0x([0-9a-f]+) .* TRIGGER: (\\w+)");
        static const std::regex transaction(
            "MONITOR_TRANSACTION: TYPE: (\\w+) MASTER_ID: 0x([0-9a-f]+) .* RESPONSE: (\\w+)");
        std::vector<std::string> out;
        std::istringstream lines(trace_.str());
        for (std::string line; std::getline(lines, line);) {
            std::smatch m;
            if (std::regex_search(line, m, global))
                out.push_back(m[1].str() + ":" + m[2].str());
            else if (std::regex_search(line, m, transaction))
                out.push_back(m[1].str() + ":" + m[2].str() + ":" + m[3].str());
        }
        trace_.str("");
        return out;
    }

private:
    std::ostringstream trace_;
    std::unique_ptr<glr::OstreamBypassTraceConsumer> printer_;
};

class MonitorRig : public ExclusiveMonitor::ExternalInterface {
public:
    explicit MonitorRig(ExclusiveMonitor::Configuration config = {}) : monitor(config, this) {
        monitor.createTraceSources(&host);
        log.attach(impl().traceSources().globalMonitor(), impl().traceSources().monitorTransaction());
    }

    ExclusiveMonitor::Impl& impl() { return *monitor.impl(); }

    void exclusiveCleared(uint32_t masterId, uint64_t address, uint32_t, bool, bool) override {
        cleared.push_back({masterId, address});
    }

    static TransactionAttributes attributesOf(const Access& a) {
        TransactionAttributes attributes;
        attributes.masterId = a.master;
        attributes.flags = a.flags | (a.exclusive ? attr::EXCLUSIVE : 0) |
                           (a.security & 1 ? attr::SECURITY_BIT0 : 0) |
                           (a.security & 2 ? attr::SECURITY_BIT1 : 0);
        attributes.setAtomicKind(a.atomicKind);
        return attributes;
    }

    // One access through a fresh channel; `record` may be given to inspect
    // or shape it (beats 0 makes a probe).
    Tx_Result access(const Access& a, RequestRecord* given = nullptr) {
        TransactionAttributes attributes = attributesOf(a);
        PlainRemapRequest request(attributes, a.address, a.read);
        monitor.remap(request);
        lastAttributes = attributes;
        lastRequestWatched = !request.keep_range && !request.keep_range_allowed;
        uint64_t value = a.data;
        RequestRecord own;
        RequestRecord& record = given != nullptr ? *given : own;
        if (given == nullptr) record.beats = 1;
        record.size = a.size;
        record.data = reinterpret_cast<uint8_t*>(&value);
        lastValue = value;
        Tx_Result result = a.read ? send(request.channel_handler.get<AccessRead>(), attributes, a.address,
                                         record, readMemory)
                                  : send(request.channel_handler.get<AccessWrite>(), attributes, a.address,
                                         record, writeMemory);
        lastValue = value;
        return result;
    }
    Tx_Result ldrex(uint32_t master, uint64_t address, int32_t size = 2) {
        return access({master, address, true, true, size});
    }
    Tx_Result strex(uint32_t master, uint64_t address, int32_t size = 2) {
        return access({master, address, false, true, size, attr::SECURE, 0, 0, 0x55});
    }
    Tx_Result store(uint32_t master, uint64_t address, int32_t size = 2) {
        return access({master, address, false, false, size, attr::SECURE, 0, 0, 0x77});
    }

    std::vector<std::string> events() { return log.events(); }

    // Outlives the sources it prints (the registry owns them).
    MonitorTraceLog log;
    TraceHost host;
    ExclusiveMonitor monitor;
    std::vector<Cleared> cleared;
    uint8_t bytes[0x10000] = {};
    Memory<AccessRead> readMemory{bytes};
    Memory<AccessWrite> writeMemory{bytes};
    TransactionAttributes lastAttributes;
    bool lastRequestWatched = false;
    uint64_t lastValue = 0;

private:
    template <typename A>
    static Tx_Result send(typename Channel<A>::Handler* observer, const TransactionAttributes& key,
                          uint64_t address, RequestRecord& record, Memory<A>& memory) {
        Channel<A>* channel = Channel<A>::create(nullptr, key);
        if (observer != nullptr) channel->addEndPointObserver(observer);
        channel->terminate(&memory);
        const Tx_Result result = forwardAt(channel, address, record);
        channel->release();
        return result;
    }
};

}  // namespace qfx::testing
