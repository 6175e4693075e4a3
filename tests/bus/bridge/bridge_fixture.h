// A bus bridge with a fake device behind it and routes into its bus port.
// The device serves 64 KiB of memory, answers `answer` and, when asked,
// grants direct access to the aligned block of `grantBytes` around each
// access (read and write, latency 3 per byte).
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bus/bridge/bus_bridge.h"
#include "framework/connect/behaviour_binding.h"
#include "tests/bus/channel/channel_fixture.h"
#include "tests/bus/interconnect/bus_mapper_route.h"

namespace qfx::testing {

struct BridgedDevice {
    static constexpr uint64_t kSize = 0x10000;

    BridgedDevice() {
        loom::bindBehaviour<&BridgedDevice::read>(port.connector.read, this);
        loom::bindBehaviour<&BridgedDevice::debugRead>(port.connector.debugRead, this);
        loom::bindBehaviour<&BridgedDevice::write>(port.connector.write, this);
        loom::bindBehaviour<&BridgedDevice::debugWrite>(port.connector.debugWrite, this);
    }

    Tx_Result read(ReadTransaction tx) { return serve(tx, true, false); }
    Tx_Result debugRead(ReadTransaction tx) { return serve(tx, true, true); }
    Tx_Result write(WriteTransaction tx) { return serve(tx, false, false); }
    Tx_Result debugWrite(WriteTransaction tx) { return serve(tx, false, true); }

    // A burst comes one beat per call; a single access whole.
    Tx_Result serve(const TransactionBase& tx, bool isRead, bool debug) {
        (isRead ? reads : writes).push_back(tx.getAddress());
        debugCalls += debug;
        RequestRecord& record = *tx.getRequest();
        const uint64_t bytes = uint64_t{record.beats < 2 ? record.beats : 1} * record.getAccessWidth();
        const uint64_t at = tx.getAddress() % kSize;
        if (record.data != nullptr && answer.isOK()) {
            if (isRead)
                std::memcpy(record.data, memory.data() + at, bytes);
            else
                std::memcpy(memory.data() + at, record.data, bytes);
        }
        if (grantBytes != 0) {
            const uint64_t first = tx.getAddress() & ~(grantBytes - 1);
            record.granted = {first, first + grantBytes - 1};
            record.readStorage = memory.data() + first % kSize;
            record.writeStorage = memory.data() + first % kSize;
            record.readGranted = record.writeGranted = 1;
            record.readLatency = record.writeLatency = 3;
        }
        return answer;
    }

    Device port;
    std::vector<uint8_t> memory = std::vector<uint8_t>(kSize);
    uint64_t grantBytes = 0;
    Tx_Result answer{Tx_Result::OK};
    std::vector<uint64_t> reads;
    std::vector<uint64_t> writes;
    int debugCalls = 0;
};

// A master's route to the bridge, narrowed to one page unless it keeps the
// whole space; a bus-master observer records what the route is told.
template <typename Access>
struct BridgeRoute {
    BridgeRoute(Bus& via, uint64_t page, bool wholeSpace = false, const TransactionAttributes& key = {})
        : route(via, key) {
        if (!wholeSpace) route.channel->remap(page, page + 0xFFF, page);
        route.channel->addBusMasterObserver(&master);
    }
    ~BridgeRoute() { route.channel->removeBusMasterObserver(&master); }

    // An access of `beats` beats of 4 bytes; `last` keeps the record as it came back.
    Tx_Result access(uint64_t address, uint8_t* data, uint32_t beats = 1, bool direct = false,
                     bool revokeOnWrite = false) {
        RequestRecord record = fourByteRecord(data);
        record.beats = beats;
        record.directWanted = direct;
        record.writeToo = revokeOnWrite;
        last = record;
        const Tx_Result result = route.access(address, record);
        last = record;
        return result;
    }

    MapperRoute<Access> route;
    FakeBusMasterObserver master;
    RequestRecord last;
};

struct BridgeRig {
    explicit BridgeRig(const QFXBusBridgeImpl::Settings& settings = {},
                       loom::SimulationEngine* context = nullptr)
        : bridge("board:bridge", context, settings) {
        bridge.device.connectTo(&device.port);
        upstream.connectTo(&bridge.qfxbus_s);
    }

    template <typename Access>
    std::unique_ptr<BridgeRoute<Access>> route(uint64_t page, bool wholeSpace = false,
                                               const TransactionAttributes& key = {}) {
        return std::make_unique<BridgeRoute<Access>>(upstream, page, wholeSpace, key);
    }
    uint64_t counter(BridgeCounters::Id id) { return bridge.counters()[id]; }
    std::size_t cachedRanges(bool read) { return bridge.cache().totalRanges(read); }

    BridgedDevice device;
    QFXBusBridgeImpl bridge;
    Bus upstream{false};
};

// The whole file; empty when it cannot be read.
inline std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A folder of its own for the files a test writes, removed with what it
// holds at the end of the test.
struct OutputFolder {
    OutputFolder() {
        std::string pattern = ::testing::TempDir() + "bridge_XXXXXX";
        if (mkdtemp(pattern.data())) path = pattern + "/";
        EXPECT_FALSE(path.empty()) << "no folder at " << pattern;
    }
    ~OutputFolder() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;
    std::string path;
};

}  // namespace qfx::testing
