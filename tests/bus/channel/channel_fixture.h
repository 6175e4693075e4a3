// Fakes for channel tests: a handler, channel observers and bus-master
// observers that record what they are told and can run any action (remove
// themselves, release or revoke the channel, start a nested access) from
// inside each callback.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bus/channel/channel.h"
#include "bus/channel/channel_cache.h"

namespace qfx::testing {

using ReadChannel = Channel<AccessRead>;
using WriteChannel = Channel<AccessWrite>;

template <typename Access>
class FakeHandler : public Channel<Access>::Handler {
public:
    using Action = std::function<Tx_Result(DownstreamRequest<Access>*)>;

    explicit FakeHandler(Action onRequest = nullptr) : onRequest(std::move(onRequest)) {}

    // Notes the request before running the action, so an action that starts a nested access finds
    // this call already counted, and the addresses come out in the order of arrival, outer before
    // inner. Without an action the answer is OK.
    Tx_Result handleRequest(DownstreamRequest<Access>* request) override {
        ++calls;
        addresses.push_back(request->address);
        operations.push_back(request->request->operation);
        return onRequest ? onRequest(request) : Tx_Result(Tx_Result::OK);
    }
    // Keeps the pointer for comparison and does not look into the channel.
    void detachChannel(Channel<Access>* channel) override { detached.push_back(channel); }
    bool shouldRecordEndPointOffset() const override { return recordsOffset; }

    // Gets the request itself, so it can change it, and its result becomes the handler's answer.
    Action onRequest;
    bool recordsOffset = false;
    int calls = 0;
    std::vector<uint64_t> addresses;
    std::vector<uint32_t> operations;
    std::vector<Channel<Access>*> detached;
};

// Records "invalidated" and "remapped u0-u1/d0-d1" (old ranges, hexadecimal).
template <typename Access>
class FakeObserver : public Channel<Access>::Observer {
public:
    // The event is stored before the callback runs. A callback that releases or remaps the channel
    // can bring on further events, and these then follow the one that caused them.
    void channelInvalidated(Channel<Access>* channel) override {
        events.push_back("invalidated");
        if (onInvalidated) onInvalidated(channel);
    }
    void channelRemapped(Channel<Access>* channel, uint64_t u0, uint64_t u1, uint64_t d0,
                         uint64_t d1) override {
        // Room for the longest text: 9 characters of prefix, four numbers of up to 16 digits, 3
        // separators and the closing null make 77.
        char text[96];
        std::snprintf(text, sizeof text, "remapped %llx-%llx/%llx-%llx", static_cast<unsigned long long>(u0),
                      static_cast<unsigned long long>(u1), static_cast<unsigned long long>(d0),
                      static_cast<unsigned long long>(d1));
        events.push_back(text);
        if (onRemapped) onRemapped(channel);
    }

    std::vector<std::string> events;
    std::function<void(Channel<Access>*)> onInvalidated;
    std::function<void(Channel<Access>*)> onRemapped;
};

template <typename Access>
class FakeDestroyedObserver : public Channel<Access>::DestroyedAndEmptyObserver {
public:
    void channelDestroyedAndEmpty(Channel<Access>*) override { ++told; }
    int told = 0;
};

// Records "revoke f-l" and "reset m i s" (as 0/1 digits).
class FakeBusMasterObserver : public BusMasterObserver {
public:
    void revokeRange(uint64_t first, uint64_t last) override {
        char text[64];
        std::snprintf(text, sizeof text, "revoke %llx-%llx", static_cast<unsigned long long>(first),
                      static_cast<unsigned long long>(last));
        events.push_back(text);
        if (onEvent) onEvent();
    }
    void resetCountersChanged(bool master, bool interconnect, bool slave) override {
        // A change of master and slave without the interconnect gives "reset 101".
        events.push_back(std::string("reset ") + (master ? "1" : "0") + (interconnect ? "1" : "0") +
                         (slave ? "1" : "0"));
        if (onEvent) onEvent();
    }

    std::vector<std::string> events;
    std::function<void()> onEvent;
};

// Forwards one request at `address` (in downstream terms) through `channel`.
template <typename Access>
Tx_Result forwardAt(Channel<Access>* channel, uint64_t address, RequestRecord& record,
                    bool keepGrant = false) {
    // The request lives on the stack and holds for this one call; the record belongs to the
    // caller, who can read from it afterwards what was filled in on the way.
    DownstreamRequest<Access> request{address, &record, channel, 0};
    return channel->forwardRequest(&request, keepGrant);
}

// Being inline makes this one object across the test files that include the header, rather than a
// copy in each.
inline const TransactionAttributes kAttributes{};

}  // namespace qfx::testing
