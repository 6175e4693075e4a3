// The observers that the monitor plants on watched channels: per master and
// security state one Snooper, which keeps the master's write channels by
// page and holds the end-point observers for exclusive and ordinary accesses.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "bus/channel/channel.h"
#include "bus/exclusive/exclusive_monitor_impl.h"
#include "framework/connect/fixed_vector.h"

namespace qfx {

// A channel handler that joins a chain before its end point; it always
// asks the channel to record its end-point offset.
template <typename Access>
class EndPointObserver : public Channel<Access>::Handler {
public:
    bool shouldRecordEndPointOffset() const override { return true; }
};

// The address that a request on `channel` had where the observer joined.
template <typename Access>
uint64_t addressAtMonitor(const DownstreamRequest<Access>& request) {
    const Channel<Access>& channel = *request.channel;
    return channel.upstream.first + channel.endPointOffset + (request.address - channel.downstream.first);
}

// Hands the request to the next handler of its chain.
template <typename Access>
Tx_Result passOn(DownstreamRequest<Access>* request) {
    const uint32_t next = request->state++;
    if (next >= request->channel->handlerCount()) return Tx_Result::DECODEABORT;
    return request->channel->handlerAt(next)->handleRequest(request);
}

class ExclusiveMonitor::Impl::ExclSnooper : public EndPointObserver<AccessRead>,
                                            public EndPointObserver<AccessWrite>,
                                            public MonitorAttributes {
public:
    explicit ExclSnooper(const MonitorAttributes& who) : MonitorAttributes(who) {}
    Tx_Result handleRequest(DownstreamRequest<AccessRead>* request) override {
        return monitor->exclusiveLoad(*this, request);
    }
    Tx_Result handleRequest(DownstreamRequest<AccessWrite>* request) override {
        return exclusiveStore(request);
    }
    Tx_Result exclusiveStore(DownstreamRequest<AccessWrite>* request) {
        return monitor->exclusiveStore(*this, request);
    }
};

class ExclusiveMonitor::Impl::NonExclSnooper : public EndPointObserver<AccessWrite>,
                                               public MonitorAttributes {
public:
    NonExclSnooper(const MonitorAttributes& who, Snooper& owner) : MonitorAttributes(who), owner_(owner) {}
    Tx_Result handleRequest(DownstreamRequest<AccessWrite>* request) override {
        return monitor->ordinaryStore(*this, request);
    }
    void detachChannel(Channel<AccessWrite>* channel) override;

private:
    Snooper& owner_;
};

class ExclusiveMonitor::Impl::Snooper : public Channel<AccessWrite>::Observer {
public:
    using WriteChannel = Channel<AccessWrite>;

    explicit Snooper(const MonitorAttributes& who) : excl(who), nonExcl(who, *this) {}
    ~Snooper() override;
    Snooper(const Snooper&) = delete;
    Snooper& operator=(const Snooper&) = delete;

    // Files the channel under its downstream first and observes it.
    void recordChannel(WriteChannel* channel);
    void channelInvalidated(WriteChannel* channel) override;
    void channelRemapped(WriteChannel* channel, uint64_t oldUpstreamFirst, uint64_t oldUpstreamLast,
                         uint64_t oldDownstreamFirst, uint64_t oldDownstreamLast) override;
    // Revokes direct access over [first, last] from the channels filed
    // under `page`.
    void revokeRange(uint64_t page, uint64_t first, uint64_t last);
    // The number of channels filed under `page`.
    std::size_t channelsUnder(uint64_t page) const;

    ExclSnooper excl;
    NonExclSnooper nonExcl;

private:
    using PageEntry = loom::FixedVector<WriteChannel*, 2>;

    void file(WriteChannel* channel);
    void forget(WriteChannel* channel, uint64_t downstreamFirst);

    std::unordered_map<uint64_t, std::unique_ptr<PageEntry>> pages_;
};

}  // namespace qfx
