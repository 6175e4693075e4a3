// A small interconnect around channel handlers: a master that rebuilds its
// channel after a revocation, a mapper that creates a handler for every new
// route as a bus mapper does (terminate the master's channel at the handler,
// forward, complete, release), intermediaries whose every call can run an
// action, and the downstream route behind the mapper's chosen port.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "bus/interconnect/channel_handler.h"
#include "bus/interconnect/remap_transaction_intermediary.h"
#include "framework/connect/behaviour_binding.h"
#include "tests/bus/channel/channel_fixture.h"

namespace qfx::testing {

using ReadHandler = ChannelHandler<AccessRead>;

// Behind the mapper's chosen port: terminates each new channel at `endPoint`
// (or only answers, or revokes the channel) and may grant direct access.
struct FakeRoute {
    enum class Mode { Terminate, Answer, Revoke };

    Bus port{false};
    Mode mode = Mode::Terminate;
    bool grant = false;  // hand out read storage for the whole space
    FakeHandler<AccessRead> endPoint;
    int portCalls = 0;
    std::function<void(DownstreamRequest<AccessRead>*)> onPort;  // before the mode acts
    std::vector<RequestRecord> seen;                             // records as they arrived
    uint8_t storage[16] = {};

    FakeRoute() {
        loom::bindBehaviour<&FakeRoute::doReadAccess>(port.connector.doReadAccess, this);
        endPoint.onRequest = [this](DownstreamRequest<AccessRead>* request) { return serve(request); };
    }

    Tx_Result doReadAccess(DownstreamRequest<AccessRead>* request) {
        ++portCalls;
        if (onPort) onPort(request);
        switch (mode) {
            case Mode::Terminate:
                request->channel->terminate(&endPoint);
                return endPoint.handleRequest(request);
            case Mode::Revoke:
                request->channel->revoke();
                break;
            case Mode::Answer:
                break;
        }
        return serve(request);
    }

private:
    Tx_Result serve(DownstreamRequest<AccessRead>* request) {
        RequestRecord& record = *request->request;
        seen.push_back(record);
        if (grant) {
            record.readStorage = storage;
            record.readGranted = 1;
            record.grantFlag = 1;
            record.granted = {0, ~uint64_t{0}};
        }
        return Tx_Result(Tx_Result::OK);
    }
};

// Records "contextFinished" and what each call saw; `onRead` replaces the
// default, which forwards with passGrant false.
class FakeIntermediary : public RemapTransactionIntermediary {
public:
    using Action = std::function<Tx_Result(uint64_t, RequestRecord*, RemapContextTransactionGenerator*)>;

    Tx_Result handleRead(uint64_t address, RequestRecord* request,
                         RemapContextTransactionGenerator* context) override {
        ++reads;
        lastContext = context;
        if (onRead) return onRead(address, request, context);
        return context->forwardTransaction(address, request, false);
    }
    Tx_Result handleWrite(uint64_t, RequestRecord*, RemapContextTransactionGenerator*) override {
        return Tx_Result(Tx_Result::ABORT);
    }
    void contextFinished(RemapContextTransactionGenerator*) override { ++finished; }

    Action onRead;
    int reads = 0;
    int finished = 0;
    RemapContextTransactionGenerator* lastContext = nullptr;
};

struct FakeRemapRequest : RemapRequest {
    using RemapRequest::RemapRequest;
    CapturedTransaction* captureTransaction() override { return nullptr; }
    void completeTransaction(const Tx_Result&) override {}
};

// The mapper: its handler list, and a route per request through `route`.
struct FakeMapper : ChannelHandlerBase::Observer {
    FakeRoute& route;
    Bus masterPort{false};
    FakeIntermediary* intermediary = nullptr;  // the decision's intermediary
    // The handlers' second list when set, else the intermediary's.
    ChannelHandlerBase::Observer* secondList = nullptr;
    bool keepRange = false;
    ReadHandler* lastHandler = nullptr;
    int decisions = 0;
    std::vector<std::string> resets;  // "mapper m i s" as 0/1 digits

    explicit FakeMapper(FakeRoute& downstream) : route(downstream) { masterPort.connectTo(&route.port); }

    void handlerResetCountersChanged(bool master, bool interconnect, bool slave) override {
        resets.push_back(std::string("mapper ") + (master ? "1" : "0") + (interconnect ? "1" : "0") +
                         (slave ? "1" : "0"));
    }

    Tx_Result decide(DownstreamRequest<AccessRead>* request) {
        ++decisions;
        Channel<AccessRead>* channel = request->channel;
        FakeRemapRequest remap(channel->key, request->address, 0, true);
        remap.live_attributes = &liveAttributes;
        remap.intermediary = intermediary;
        remap.keep_range = keepRange;
        ChannelHandlerBase::Observer* second = secondList;
        if (second == nullptr && intermediary != nullptr) second = intermediary->handlerList();
        auto* handler = new ReadHandler(this, second, &masterPort, channel, remap);
        lastHandler = handler;
        Tx_Result result;
        if (channel->upstream.empty()) {
            result = handler->handleRequest(request);
        } else {
            channel->terminate(handler);
            result = channel->forwardRequest(request, true);
        }
        handler->completeRequest();
        handler->release();
        return result;
    }

    TransactionAttributes liveAttributes;
};

// A master whose channel starts at the mapper and is dropped when revoked.
struct MapperMaster : Channel<AccessRead>::Observer {
    FakeMapper& mapper;
    FakeHandler<AccessRead> entry;
    Channel<AccessRead>* channel = nullptr;
    int revoked = 0;

    explicit MapperMaster(FakeMapper& m)
        : mapper(m),
          entry([this](DownstreamRequest<AccessRead>* request) { return mapper.decide(request); }) {}
    ~MapperMaster() { drop(); }

    void channelInvalidated(Channel<AccessRead>*) override {
        ++revoked;
        channel->release();
        channel = nullptr;
    }

    Tx_Result read(uint64_t address, RequestRecord& record) {
        if (channel == nullptr) {
            channel = Channel<AccessRead>::create(&entry, TransactionAttributes{});
            channel->addObserver(this);
        }
        DownstreamRequest<AccessRead> request{address, &record, channel, 0};
        Channel<AccessRead>::Hold hold(channel);
        return channel->forwardRequest(&request);
    }
    void drop() {
        if (channel == nullptr) return;
        channel->removeObserver(this);
        channel->release();
        channel = nullptr;
    }
};

}  // namespace qfx::testing
