// An exclusive monitor component made by its factory in front of a RAM bus
// slave, with several bus masters whose random-context generators issue
// single-beat exclusive and plain accesses through it. The component's trace
// and its "excl_cleared" pulses are recorded.
#pragma once

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "bus/exclusive/exclusive_monitor_component.h"
#include "bus/master/bus_master_factory.h"
#include "bus/slave/bus_slave.h"
#include "framework/component/component.h"
#include "framework/connect/behaviour_binding.h"
#include "framework/protocol/signal_port.h"
#include "tests/bus/exclusive/monitor_fixture.h"

namespace qfx::testing {

// Records each level driven on the line it is bound to.
struct PulseRecorder {
    PulseRecorder() { loom::bindBehaviour<&PulseRecorder::setValue>(port.connector.setValue, this); }
    void setValue(loom::SignalState state) { levels.push_back(static_cast<int>(state)); }

    loom::Signal port;
    std::vector<int> levels;
};

struct ComponentDeleter {
    void operator()(loom::ComponentBase* component) const { delete component; }
};
using OwnedComponent = std::unique_ptr<loom::ComponentBase, ComponentDeleter>;

// Makes a monitor component named "board:monitor" through the factory,
// which is released also when the construction throws.
inline OwnedComponent makeMonitorComponent(const loom::Params& params) {
    struct Release {
        void operator()(loom::GLRComponentFactory* factory) const { factory->release(); }
    };
    std::unique_ptr<loom::GLRComponentFactory, Release> factory(createQFXBusExclusiveMonitorFactory());
    return OwnedComponent(factory->instantiate("board:monitor", nullptr, params));
}

class MonitorBoard {
public:
    struct Master {
        explicit Master(const std::string& name) : bus(name, nullptr) {}
        BusMasterImpl bus;
        std::unique_ptr<RandomContextTransactionGenerator> generator{
            bus.createRandomContextTransactionGenerator()};
    };

    // Master i issues its accesses with master id i + 1.
    explicit MonitorBoard(const loom::Params& params = {}, uint32_t masterCount = 2)
        : monitor(makeMonitorComponent(params)) {
        ram.setAccess(0, ~0ul, ACCESS_READ_WRITE, DO_DATA_ACCESS);
        monitor->findPort("qfxbus_m")->connectTo(&ram.busPort());
        monitor->findPort("excl_cleared")->connectTo(&pulses.port);
        for (uint32_t i = 0; i < masterCount; ++i) {
            masters.emplace_back("board:cpu" + std::to_string(i) + ".master");
            masters.back().bus.busPort.connectTo(monitor->findPort("qfxbus_s"));
        }
        loom::ComponentTrace& registry = traceRegistry();
        log.attach(sourceNamed(registry, "GLOBAL_MONITOR"), sourceNamed(registry, "MONITOR_TRANSACTION"));
    }

    // The component's debug interface.
    quorix::QEDI& debugInterface() {
        const loom::InterfaceMap& own = dynamic_cast<loom::Component&>(*monitor).debugInterfaces();
        EXPECT_EQ(own.size(), 1u);
        return *dynamic_cast<quorix::QEDI*>(own.begin()->second);
    }

    // A 4-byte secure access of master `master` (its id) at `address`, with
    // `flags` as further attribute bits.
    Tx_Result access(uint32_t master, uint64_t address, bool read, bool exclusive, uint32_t value = 0,
                     uint32_t flags = 0) {
        TransactionAttributes attributes;
        attributes.masterId = master;
        attributes.flags = flags | (exclusive ? attr::EXCLUSIVE : 0);
        AccessDescriptor descriptor;
        descriptor.size = 2;
        descriptor.data = reinterpret_cast<uint8_t*>(&value);
        RandomContextTransactionGenerator& generator = *masters.at(master - 1).generator;
        RequestContext context;
        const Tx_Result result = read ? generator.read(&attributes, &context, address, descriptor)
                                      : generator.write(&attributes, &context, address, descriptor);
        lastRead = value;
        return result;
    }
    Tx_Result ldrex(uint32_t master, uint64_t address) { return access(master, address, true, true); }
    Tx_Result strex(uint32_t master, uint64_t address, uint32_t value) {
        return access(master, address, false, true, value);
    }
    Tx_Result store(uint32_t master, uint64_t address, uint32_t value) {
        return access(master, address, false, false, value);
    }
    uint32_t stored(uint64_t address) {
        uint32_t value = 0;
        std::memcpy(&value, ram.getReadStorage(address, nullptr), sizeof value);
        return value;
    }
    std::vector<std::string> events() { return log.events(); }

    BusSlave ram{"board:ram", nullptr, uint64_t{1} << 20, 3};
    PulseRecorder pulses;
    MonitorTraceLog log;
    OwnedComponent monitor;
    std::deque<Master> masters;
    uint32_t lastRead = 0;

private:
    loom::ComponentTrace& traceRegistry() {
        return *dynamic_cast<loom::ComponentTrace*>(
            debugInterface().findInterface("loom.ComponentTrace", 0, nullptr));
    }
    static loom::EventSourceBase* sourceNamed(loom::ComponentTrace& registry, const char* name) {
        return dynamic_cast<loom::EventSourceBase*>(registry.getTraceSourceByName(name));
    }
};

}  // namespace qfx::testing
