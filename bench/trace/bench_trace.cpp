// Cost of firing a three-field trace source, beside an empty call.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bench/support/allocation_counter.h"
#include "framework/trace/event_source.h"

namespace {

using BusSource = loom::EventSource<uint32_t, bool, uint64_t>;

struct BusAccessSource : BusSource {
    BusAccessSource() : BusSource("BUS_ACCESS", "one bus access") {
        // The fields are added in the order of the template arguments; 4, 1 and 8 are the sizes of
        // uint32_t, bool and uint64_t.
        addField("ADDRESS", "address", 0, 4, 0);
        addField("WRITE", "write", 2, 1, 0);
        addField("DATA", "data", 0, 8, 0);
        // Settle the bypass decision (off) before measuring.
        unsetenv("GLW_TRACE_BYPASS");
        fire(0, false, 0);
    }
};

// Kept out of line and given opaque uses of its arguments, so that the baseline still pays for a
// real call with three arguments.
__attribute__((noinline)) void emptyCall(uint32_t address, bool write, uint64_t data) {
    benchmark::DoNotOptimize(address);
    benchmark::DoNotOptimize(write);
    benchmark::DoNotOptimize(data);
}

// Reads one byte of the record and adds it to the caller's sum, so that delivering an event has a
// result the loop depends on.
void consume(void* sum, QTX::v1::EventClass*, const uint8_t* record) {
    *static_cast<uint64_t*>(sum) += record[2];
}

void BM_Baseline_FireNoConsumer(benchmark::State& state) {
    uint32_t i = 0;
    for (auto _ : state) {
        ++i;
        emptyCall(i, true, i);
    }
}
BENCHMARK(BM_Baseline_FireNoConsumer);

void BM_FireNoConsumer(benchmark::State& state) {
    BusAccessSource source;
    // Read after the source is built, so that the allocations of its constructor and first event
    // are not charged to the loop.
    const uint64_t before = bench::gAllocations;
    uint32_t i = 0;
    for (auto _ : state) {
        ++i;
        source.fire(i, true, i);
    }
    bench::reportAllocations(state, "allocs_per_event", before);
}
BENCHMARK(BM_FireNoConsumer);

void BM_Baseline_FireOneConsumer(benchmark::State& state) {
    uint64_t sum = 0;
    uint8_t record[16] = {};
    QTX::v1::EventCallback callback = consume;
    // Hides the pointer's value from the optimizer, which could otherwise inline consume and leave
    // no indirect call to measure.
    benchmark::DoNotOptimize(callback);
    for (auto _ : state) {
        record[2] = static_cast<uint8_t>(sum);
        callback(&sum, nullptr, record);
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_Baseline_FireOneConsumer);

void BM_FireOneConsumer(benchmark::State& state) {
    BusAccessSource source;
    uint64_t sum = 0;
    // consume gets &sum back as its first argument, so sum has to live as long as events are
    // fired.
    source.getEventClass(7)->registerCallback(consume, &sum);
    // The first event plans the class's record.
    source.fire(0, false, 0);
    // Read after the registration and the planning event, so that only allocations of steady
    // firing are reported.
    const uint64_t before = bench::gAllocations;
    uint32_t i = 0;
    for (auto _ : state) {
        ++i;
        source.fire(i, true, i);
    }
    bench::reportAllocations(state, "allocs_per_event", before);
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_FireOneConsumer);

}  // namespace
