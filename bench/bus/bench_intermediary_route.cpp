// A 4-byte RAM read through a route that an intermediary watches: the
// master's channel ends at a channel handler, whose intermediary forwards
// every access into the handler's adopted channel, terminated at the page.
// The baseline reads through a channel terminated at the page itself.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/support/allocation_counter.h"
#include "bus/interconnect/channel_handler.h"
#include "bus/interconnect/remap_transaction_intermediary.h"
#include "bus/slave/bus_slave.h"

namespace {

using ReadChannel = qfx::Channel<qfx::AccessRead>;

constexpr uint64_t kRouteAddress = 0x1100;

class PassThrough : public qfx::RemapTransactionIntermediary {
public:
    qfx::Tx_Result handleRead(uint64_t address, qfx::RequestRecord* request,
                              qfx::RemapContextTransactionGenerator* context) override {
        return context->forwardTransaction(address, request, false);
    }
    qfx::Tx_Result handleWrite(uint64_t address, qfx::RequestRecord* request,
                               qfx::RemapContextTransactionGenerator* context) override {
        return context->forwardTransaction(address, request, false);
    }
};

struct Request : qfx::RemapRequest {
    using qfx::RemapRequest::RemapRequest;
    qfx::CapturedTransaction* captureTransaction() override { return nullptr; }
    void completeTransaction(const qfx::Tx_Result&) override {}
};

// A RAM slave behind a bus port; the master's first access enters it here.
struct Ram : ReadChannel::Handler {
    std::unique_ptr<qfx::BusSlave> slave =
        std::make_unique<qfx::BusSlave>("bench:ram", nullptr, uint64_t{1} << 32, 3);
    qfx::Bus port{false};
    uint8_t data[4] = {1, 2, 3, 4};
    qfx::RequestRecord record;  // reused; asks no direct access
    qfx::DownstreamRequest<qfx::AccessRead> request{kRouteAddress, &record, nullptr, 0};
    ReadChannel* channel = nullptr;

    Ram() {
        slave->setAccess(0, ~0ul, qfx::ACCESS_READ_WRITE, qfx::DO_DATA_ACCESS);
        port.connectTo(&slave->busPort());
        record.data = data;
        record.beats = 1;
        record.setAccessWidth(4);
    }
    ~Ram() override { channel->release(); }

    // Builds the master's channel and runs the first access through it.
    void open() {
        channel = ReadChannel::create(this, qfx::TransactionAttributes{});
        request.channel = channel;
        channel->forwardRequest(&request);
    }
    qfx::Tx_Result handleRequest(qfx::DownstreamRequest<qfx::AccessRead>* first) override {
        return port.connector.doReadAccess(first);
    }
};

// The same RAM with a mapper's handler list and a pass-through intermediary
// in front: the first access creates the route's handler as a mapper does.
struct WatchedRam : Ram {
    qfx::ChannelHandlerBase::Observer mapperHandlers;
    PassThrough intermediary;

    qfx::Tx_Result handleRequest(qfx::DownstreamRequest<qfx::AccessRead>* first) override {
        ReadChannel* upstream = first->channel;
        Request decision(upstream->key, first->address, 0, true);
        decision.intermediary = &intermediary;
        auto* handler = new qfx::ChannelHandler<qfx::AccessRead>(&mapperHandlers, intermediary.handlerList(),
                                                                 &port, upstream, decision);
        upstream->terminate(handler);
        const qfx::Tx_Result result = upstream->forwardRequest(first, true);
        handler->completeRequest();
        handler->release();
        return result;
    }
};

template <typename Route>
void runRead(benchmark::State& state) {
    Route ram;
    ram.open();
    const uint64_t before = bench::gAllocations;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ram.channel->forwardRequest(&ram.request));
        benchmark::ClobberMemory();
    }
    bench::reportAllocations(state, "allocs_per_access", before);
}

void BM_IntermediaryRouteRead4(benchmark::State& state) {
    runRead<WatchedRam>(state);
}
BENCHMARK(BM_IntermediaryRouteRead4);

void BM_Baseline_IntermediaryRouteRead4(benchmark::State& state) {
    runRead<Ram>(state);
}
BENCHMARK(BM_Baseline_IntermediaryRouteRead4);

}  // namespace
