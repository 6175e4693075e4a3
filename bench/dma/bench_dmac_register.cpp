// A secure, privileged 4-byte read of DMACH0_CH_STATUS through a channel
// already terminated at the controller's register slave, beside the same
// read of a RAM page of a bus slave. No consumer listens to any source.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/dma/dma_elaboration.h"
#include "bench/support/allocation_counter.h"
#include "bus/channel/channel.h"
#include "bus/protocol/bus_ports.h"
#include "bus/slave/bus_slave.h"

namespace {

using ReadChannel = qfx::Channel<qfx::AccessRead>;
using ReadRequest = qfx::DownstreamRequest<qfx::AccessRead>;

constexpr uint64_t kChannel0Status = 0x1004;
constexpr uint32_t kPrivileged = 1u << 10;

// The first request of the channel enters the slave through `enter`, which
// terminates the channel at the page of the address.
template <typename Enter>
class SlaveEntry : public ReadChannel::Handler {
public:
    explicit SlaveEntry(Enter enter) : enter_(enter) {}
    qfx::Tx_Result handleRequest(ReadRequest* request) override { return enter_(request); }

private:
    Enter enter_;
};

// A secure, privileged read channel that one read has terminated.
template <typename Enter>
struct TerminatedRead {
    TerminatedRead(uint64_t address, Enter enter) : entry(enter), request{address, &record, nullptr, 0} {
        qfx::TransactionAttributes attributes;
        attributes.flags = kPrivileged;
        channel = ReadChannel::create(&entry, attributes);
        request.channel = channel;
        record.data = data;
        record.beats = 1;
        record.setAccessWidth(4);
        channel->forwardRequest(&request);
    }
    ~TerminatedRead() { channel->release(); }

    SlaveEntry<Enter> entry;
    ReadChannel* channel = nullptr;
    uint8_t data[4] = {};
    qfx::RequestRecord record;  // reused
    ReadRequest request;
};

template <typename Enter>
void runReads(benchmark::State& state, TerminatedRead<Enter>& read) {
    const uint64_t before = bench::gAllocations;
    for (auto _ : state) {
        benchmark::DoNotOptimize(read.channel->forwardRequest(&read.request));
        benchmark::ClobberMemory();
    }
    bench::reportAllocations(state, "allocs_per_read", before);
}

void BM_DmaRegisterRead(benchmark::State& state) {
    qfx::Bus master;
    master.connectTo(bench_dma::controller().findPort("qfxbus_s"));
    auto enter = [&master](ReadRequest* request) { return master.connector.doReadAccess(request); };
    TerminatedRead<decltype(enter)> read(kChannel0Status, enter);
    runReads(state, read);
    master.disconnectFrom(bench_dma::controller().findPort("qfxbus_s"));
}
BENCHMARK(BM_DmaRegisterRead);

void BM_Baseline_DmaRegisterRead(benchmark::State& state) {
    auto ram = std::make_unique<qfx::BusSlave>("bench_dma:ram", nullptr, uint64_t{1} << 32, 3);
    ram->setAccess(0, ~0ul, qfx::ACCESS_READ_WRITE, qfx::DO_DATA_ACCESS);
    auto enter = [&ram](ReadRequest* request) { return ram->doReadAccess(request); };
    TerminatedRead<decltype(enter)> read(kChannel0Status, enter);
    runReads(state, read);
}
BENCHMARK(BM_Baseline_DmaRegisterRead);

}  // namespace
