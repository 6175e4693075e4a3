// Fakes for bus master tests. FakeMemory: a slave bus port whose doReadAccess
// and doWriteAccess terminate the request's channel at a fake end point,
// one per 4 KiB page (as a bus slave does) or one over the whole space (as a
// bridge that keeps whole-space channels does). End points count what they
// serve, note accesses that run past their range, grant page-aligned host
// pointers when asked and answer a chosen code. The memory claims discovery
// steps like a slave. Declare it before the masters bound to it: their
// channels lead to its end points.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bus/channel/channel.h"
#include "bus/master/generator_factory.h"
#include "bus/protocol/bus_ports.h"
#include "bus/topology/bus_node.h"
#include "framework/connect/behaviour_binding.h"
#include "runtime/system_helpers.h"

namespace qfx::testing {

class FakeMemory {
public:
    enum class Route { Page, WholeSpace };

    // Serves the channels it terminates; an observer of each, so that it
    // knows which are alive.
    template <typename Access>
    class EndPoint : public Channel<Access>::Handler, public Channel<Access>::Observer {
    public:
        EndPoint(FakeMemory& memory, AddressRange range) : memory_(memory), range_(range) {}
        ~EndPoint() override {
            for (Channel<Access>* channel : channels) channel->removeObserver(this);
        }

        void adopt(Channel<Access>* channel) {
            channel->terminate(this);
            channel->addObserver(this);
            channels.push_back(channel);
        }
        Tx_Result handleRequest(DownstreamRequest<Access>* request) override {
            return memory_.serve(Access::isRead, request->address, *request->request, range_);
        }
        void channelInvalidated(Channel<Access>* channel) override {
            channels.erase(std::remove(channels.begin(), channels.end(), channel), channels.end());
        }

        std::vector<Channel<Access>*> channels;

    private:
        FakeMemory& memory_;
        AddressRange range_;
    };

    // `size` bytes of zeroed, page-aligned storage at bus addresses 0 on.
    explicit FakeMemory(uint64_t size = 0x10000, std::string name = "board.memory")
        : size_(size),
          name_(std::move(name)),
          storage_(static_cast<uint8_t*>(allocatePages(size, kPagesReadWrite))) {
        loom::bindBehaviour<&FakeMemory::doReadAccess>(port.connector.doReadAccess, this);
        loom::bindBehaviour<&FakeMemory::doWriteAccess>(port.connector.doWriteAccess, this);
    }
    ~FakeMemory() { freePages(storage_, size_); }
    FakeMemory(const FakeMemory&) = delete;
    FakeMemory& operator=(const FakeMemory&) = delete;

    Tx_Result doReadAccess(DownstreamRequest<AccessRead>* request) {
        if (node.attachToDiscovery()) return claimDiscovery();
        return enter(request, readEndPoints_);
    }
    Tx_Result doWriteAccess(DownstreamRequest<AccessWrite>* request) {
        return enter(request, writeEndPoints_);
    }

    uint8_t* bytes(uint64_t address) { return storage_ + address; }

    // Revokes every live channel that an end point inside [first, last]
    // serves (channel invalidation).
    void invalidateChannels(uint64_t first, uint64_t last) {
        forEachEndPoint(first, last, [](auto& endPoint) {
            while (!endPoint.channels.empty()) endPoint.channels.back()->revoke();
        });
    }
    // Tells the bus-master observers of those channels revokeRange(first, last).
    void revokeRange(uint64_t first, uint64_t last) {
        forEachEndPoint(first, last, [&](auto& endPoint) {
            const auto channels = endPoint.channels;
            for (auto* channel : channels) channel->notifyRevokeRange(first, last);
        });
    }

    Bus port{false};
    SlaveBusNode node;
    Route route = Route::Page;
    bool grant = false;               // grant direct access to the end point's range
    Tx_Result answer{Tx_Result::OK};  // what every end point answers
    // Sees every request that comes through the port, with its channel's key.
    std::function<void(RequestRecord&, const TransactionAttributes&)> onEnter;
    // Sees every request that an end point serves, before it is served.
    std::function<void(RequestRecord&)> onServe;
    int portCalls = 0;             // requests that came through the port
    int endPointCalls = 0;         // requests an end point served
    int overruns = 0;              // requests that ran past their end point's range
    std::vector<std::string> log;  // "read 1ff8 4x2": address, beat bytes, beats

private:
    template <typename Access>
    using EndPoints = std::map<uint64_t, std::unique_ptr<EndPoint<Access>>>;

    Tx_Result claimDiscovery() {
        node.size = size_;
        node.setName(name_.c_str(), true);
        return Tx_Result::OK;
    }

    template <typename Access>
    Tx_Result enter(DownstreamRequest<Access>* request, EndPoints<Access>& endPoints) {
        ++portCalls;
        if (onEnter) onEnter(*request->request, request->channel->key);
        const AddressRange range =
            route == Route::Page ? AddressRange{request->address & ~uint64_t{0xFFF}, request->address | 0xFFF}
                                 : AddressRange{0, ~uint64_t{0}};
        auto& endPoint = endPoints[range.first];
        if (!endPoint) endPoint = std::make_unique<EndPoint<Access>>(*this, range);
        if (route == Route::Page) request->channel->remap(range.first, range.last, range.first);
        endPoint->adopt(request->channel);
        return endPoint->handleRequest(request);
    }

    Tx_Result serve(bool read, uint64_t address, RequestRecord& record, AddressRange range) {
        ++endPointCalls;
        if (onServe) onServe(record);
        const uint64_t bytes = uint64_t{record.beats} * record.getAccessWidth();
        char text[80];
        std::snprintf(text, sizeof text, "%s %llx %ux%u", read ? "read" : "write",
                      static_cast<unsigned long long>(address), record.getAccessWidth(), record.beats);
        log.push_back(text);
        const uint64_t last = bytes == 0 ? address : address + bytes - 1;
        Tx_Result result = answer;
        if (!range.contains(address) || !range.contains(last) || last >= size_) {
            ++overruns;
            result = Tx_Result::ABORT;
        } else if (result.isOK() && record.data != nullptr && bytes != 0) {
            if (read)
                std::memcpy(record.data, storage_ + address, bytes);
            else
                std::memcpy(storage_ + address, record.data, bytes);
        }
        if (result.isOK() && grant && record.directWanted) grantRange(record, range);
        if (record.status != nullptr)
            std::memset(record.status + record.beatIndex, static_cast<int>(result.status),
                        record.beats - record.beatIndex);
        record.beatIndex = record.beats;
        return result;
    }

    void grantRange(RequestRecord& record, AddressRange range) {
        const AddressRange granted = loom::intersect(range, AddressRange{0, size_ - 1});
        record.granted = granted;
        record.readStorage = storage_ + granted.first;
        record.writeStorage = storage_ + granted.first;
        record.readGranted = 1;
        record.writeGranted = 1;
    }

    template <typename Visit>
    void forEachEndPoint(uint64_t first, uint64_t last, Visit&& visit) {
        for (auto& entry : readEndPoints_)
            if (first <= entry.first && entry.first <= last) visit(*entry.second);
        for (auto& entry : writeEndPoints_)
            if (first <= entry.first && entry.first <= last) visit(*entry.second);
    }

    uint64_t size_;
    std::string name_;
    uint8_t* storage_;
    EndPoints<AccessRead> readEndPoints_;
    EndPoints<AccessWrite> writeEndPoints_;
};

// A bus master with the generator kind of `Factory` (one factory part, or
// BusMasterImpl) whose "qfxbus_m" is bound to a fake memory.
template <class Factory>
struct MasterOnMemory {
    explicit MasterOnMemory(uint64_t size = 0x10000, const std::string& name = "board:master")
        : memory(size), master(name, nullptr) {
        master.busPort.connectTo(&memory.port);
    }

    FakeMemory memory;
    Factory master;
};

}  // namespace qfx::testing
