// What a plain 4-byte RAM access costs through a channel already terminated
// at a memory page, beside copying the same bytes from or to the same host
// storage through a call that cannot be inlined.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "bench/support/allocation_counter.h"
#include "bus/channel/channel.h"
#include "bus/slave/bus_slave.h"

namespace {

constexpr uint64_t kAddress = 0x1100;

// The bus port in front of the slave: the first request of a channel enters
// the slave, which terminates the channel at the page.
template <typename Access>
class SlaveEntry : public qfx::Channel<Access>::Handler {
public:
    explicit SlaveEntry(qfx::BusSlave& slave) : slave_(slave) {}
    qfx::Tx_Result handleRequest(qfx::DownstreamRequest<Access>* request) override {
        if constexpr (Access::isRead)
            return slave_.doReadAccess(request);
        else
            return slave_.doWriteAccess(request);
    }

private:
    qfx::BusSlave& slave_;
};

// A RAM slave and a channel that one access has terminated at page 0x1000.
template <typename Access>
struct TerminatedChannel {
    std::unique_ptr<qfx::BusSlave> slave =
        std::make_unique<qfx::BusSlave>("bench:ram", nullptr, uint64_t{1} << 32, 3);
    SlaveEntry<Access> entry{*slave};
    qfx::Channel<Access>* channel = nullptr;
    uint8_t data[4] = {1, 2, 3, 4};
    qfx::RequestRecord record;  // reused; asks no direct access
    qfx::DownstreamRequest<Access> request{kAddress, &record, nullptr, 0};

    TerminatedChannel() {
        slave->setAccess(0, ~0ul, qfx::ACCESS_READ_WRITE, qfx::DO_DATA_ACCESS);
        channel = qfx::Channel<Access>::create(&entry, qfx::TransactionAttributes{});
        request.channel = channel;
        record.data = data;
        record.beats = 1;
        record.setAccessWidth(4);
        channel->forwardRequest(&request);
    }
    ~TerminatedChannel() { channel->release(); }
};

__attribute__((noinline)) void copy4(uint8_t* to, const uint8_t* from) {
    std::memcpy(to, from, 4);
}

template <typename Access>
void runAccess(benchmark::State& state) {
    TerminatedChannel<Access> ram;
    const uint64_t before = bench::gAllocations;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ram.channel->forwardRequest(&ram.request));
        benchmark::ClobberMemory();
    }
    bench::reportAllocations(state, "allocs_per_access", before);
}

void BM_MemoryPageRead4(benchmark::State& state) {
    runAccess<qfx::AccessRead>(state);
}
BENCHMARK(BM_MemoryPageRead4);

void BM_MemoryPageWrite4(benchmark::State& state) {
    runAccess<qfx::AccessWrite>(state);
}
BENCHMARK(BM_MemoryPageWrite4);

void BM_Baseline_MemoryPageRead4(benchmark::State& state) {
    TerminatedChannel<qfx::AccessRead> ram;
    const uint8_t* storage = ram.slave->getReadStorage(kAddress, nullptr);
    for (auto _ : state) {
        copy4(ram.data, storage);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Baseline_MemoryPageRead4);

void BM_Baseline_MemoryPageWrite4(benchmark::State& state) {
    TerminatedChannel<qfx::AccessWrite> ram;
    uint8_t* storage = ram.slave->getWriteStorage(kAddress, nullptr);
    for (auto _ : state) {
        copy4(storage, ram.data);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Baseline_MemoryPageWrite4);

}  // namespace
