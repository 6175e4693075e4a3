// A bus slave with a fake device behind it and fake masters in front of it:
// each master owns a channel whose first handler hands the request to the
// slave's doReadAccess or doWriteAccess, as a bus port would.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bus/slave/bus_slave.h"
#include "framework/sched/simulation_engine.h"
#include "tests/bus/channel/channel_fixture.h"

namespace qfx::testing {

// Logs "read 1000 4", "write 1000 4", "debugRead ...", "debugWrite ..."
// (address hexadecimal, beat bytes) and answers with `result`, or with what
// `onRead`/`onWrite` return.
struct FakeDevice {
    Device port;
    std::vector<std::string> log;
    Tx_Result result{Tx_Result::OK};
    std::function<Tx_Result(ReadTransaction)> onRead;
    std::function<Tx_Result(WriteTransaction)> onWrite;

    explicit FakeDevice(BusSlave& slave) {
        loom::bindBehaviour<&FakeDevice::read>(port.connector.read, this);
        loom::bindBehaviour<&FakeDevice::write>(port.connector.write, this);
        loom::bindBehaviour<&FakeDevice::debugRead>(port.connector.debugRead, this);
        loom::bindBehaviour<&FakeDevice::debugWrite>(port.connector.debugWrite, this);
        slave.devicePort().connectTo(&port);
    }

    Tx_Result read(ReadTransaction tx) { return note("read", tx, onRead ? onRead(tx) : result); }
    Tx_Result write(WriteTransaction tx) { return note("write", tx, onWrite ? onWrite(tx) : result); }
    Tx_Result debugRead(ReadTransaction tx) { return note("debugRead", tx, onRead ? onRead(tx) : result); }
    Tx_Result debugWrite(WriteTransaction tx) {
        return note("debugWrite", tx, onWrite ? onWrite(tx) : result);
    }

private:
    Tx_Result note(const char* what, const TransactionBase& tx, Tx_Result answer) {
        char text[64];
        std::snprintf(text, sizeof text, "%s %llx %u", what, static_cast<unsigned long long>(tx.getAddress()),
                      tx.getAccessWidth());
        log.push_back(text);
        return answer;
    }
};

// A master with one channel into the slave. `access` forwards a request
// at a bus address; the channel keeps whatever the slave terminated it at.
template <typename Access>
struct FakeMaster {
    FakeHandler<Access> handler;
    Channel<Access>* channel;

    FakeMaster(BusSlave& slave, const TransactionAttributes& key = TransactionAttributes{})
        : handler([&slave](DownstreamRequest<Access>* request) { return enter(slave, request); }),
          channel(Channel<Access>::create(&handler, key)) {}
    ~FakeMaster() { channel->release(); }
    FakeMaster(const FakeMaster&) = delete;
    FakeMaster& operator=(const FakeMaster&) = delete;

    Tx_Result access(uint64_t address, RequestRecord& record, bool keepGrant = false) {
        DownstreamRequest<Access> request{address, &record, channel, 0};
        return channel->forwardRequest(&request, keepGrant);
    }

private:
    static Tx_Result enter(BusSlave& slave, DownstreamRequest<Access>* request) {
        if constexpr (std::is_same_v<Access, AccessRead>)
            return slave.doReadAccess(request);
        else
            return slave.doWriteAccess(request);
    }
};

using ReadMaster = FakeMaster<AccessRead>;
using WriteMaster = FakeMaster<AccessWrite>;

// A single-beat record of `bytes` (1, 2, 4, 8 or 16) over `data`.
inline RequestRecord singleBeat(uint8_t* data, uint32_t bytes, uint8_t* status = nullptr) {
    RequestRecord record;
    record.data = data;
    record.beats = 1;
    record.status = status;
    record.setAccessWidth(bytes);
    return record;
}

// A slave without simulation context (no debug interface).
inline std::unique_ptr<BusSlave> makeSlave(uint64_t size = 0x10000, int32_t widthCode = 3) {
    return std::make_unique<BusSlave>("board:slave", nullptr, size, widthCode);
}

// The whole address space, as one access-map range.
constexpr unsigned long kEverything = ~0ul;

// A simulation context with no system component and no global interface.
struct NoSystem : loom::SimulationEngine {
    loom::ComponentBase* getSystemComponent() override { return nullptr; }
    quorix::CAInterface* getGlobalInterface() override { return nullptr; }
};

}  // namespace qfx::testing
