// Calls through resolved connectors against direct virtual calls, in one run;
// console output ends with the ratio of each BM_<Subject> to its
// BM_Baseline_<Subject>.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <string>

#include "framework/protocol/common_signatures.h"

namespace {

std::atomic<uint64_t> allocations{0};

}  // namespace

// Counts every allocation, so the benchmarks can show that a resolved call
// allocates nothing. The replacement pairs malloc with free, which the
// compiler cannot see through.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size ? size : 1)) return memory;
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace {

using Connector = loom::SlaveConnector<void(unsigned int)>;

struct Sink {
    virtual ~Sink() = default;
    virtual void take(unsigned int value) = 0;
};

struct Counter : Sink {
    uint64_t sum = 0;
    void take(unsigned int value) override { sum += value; }
    void add(unsigned int value) { sum += value; }
};

// A second implementation keeps the compiler from guessing the target of
// the baseline's virtual call: it must stay a true indirect call.
struct Scaler : Sink {
    uint64_t sum = 0;
    void take(unsigned int value) override { sum += 2 * value; }
};

Sink* pick(Counter& counter, Scaler& scaler) {
    Sink* sinks[2] = {&counter, &scaler};
    int which = 0;
    benchmark::DoNotOptimize(which);
    return sinks[which];
}

// A master port's connector linked to a slave port's connector that holds
// `bindings` implementations, resolved by one call before timing.
struct MasterToSlave {
    Connector master, slave;
    MasterToSlave(Counter* counters, int bindings) {
        for (int i = 0; i < bindings; ++i)
            slave.addBehaviourBinding(Connector::binding<&Counter::add>(&counters[i]));
        master.bindTo(&slave);
        master(0);
    }
};

void countAllocations(benchmark::State& state, uint64_t before) {
    state.counters["allocations"] = static_cast<double>(allocations.load() - before);
}

void BM_ConnectorCall(benchmark::State& state) {
    Counter counter;
    MasterToSlave link(&counter, 1);
    const uint64_t before = allocations.load();
    unsigned int value = 0;
    for (auto _ : state) link.master(++value);
    countAllocations(state, before);
    benchmark::DoNotOptimize(counter.sum);
}

void BM_Baseline_ConnectorCall(benchmark::State& state) {
    Counter counter;
    Scaler unused;
    Sink* sink = pick(counter, unused);
    unsigned int value = 0;
    for (auto _ : state) sink->take(++value);
    benchmark::DoNotOptimize(counter.sum);
}

void BM_ConnectorBroadcast(benchmark::State& state) {
    Counter counters[2];
    MasterToSlave link(counters, 2);
    const uint64_t before = allocations.load();
    unsigned int value = 0;
    for (auto _ : state) link.master(++value);
    countAllocations(state, before);
    benchmark::DoNotOptimize(counters[0].sum + counters[1].sum);
}

void BM_Baseline_ConnectorBroadcast(benchmark::State& state) {
    Counter counters[2];
    Scaler unused;
    Sink* sinks[2] = {pick(counters[0], unused), pick(counters[1], unused)};
    unsigned int value = 0;
    for (auto _ : state) {
        ++value;
        sinks[0]->take(value);
        sinks[1]->take(value);
    }
    benchmark::DoNotOptimize(counters[0].sum + counters[1].sum);
}

BENCHMARK(BM_ConnectorCall);
BENCHMARK(BM_Baseline_ConnectorCall);
BENCHMARK(BM_ConnectorBroadcast);
BENCHMARK(BM_Baseline_ConnectorBroadcast);

// Hands every report to the reporter that the command line chose
// (--benchmark_format and its companions); after console output it adds the
// ratio of each BM_<Subject> to its BM_Baseline_<Subject>.
class RatioReporter : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context& context) override { return display_->ReportContext(context); }

    void ReportRuns(const std::vector<Run>& runs) override {
        // With repetitions, the median stands for the benchmark.
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
                times_[run.run_name.function_name] = run.GetAdjustedRealTime();
        display_->ReportRuns(runs);
    }

    void Finalize() override {
        display_->Finalize();
        if (dynamic_cast<benchmark::ConsoleReporter*>(display_) != nullptr) printRatios();
    }

private:
    void printRatios() const {
        static const std::string kBaseline = "BM_Baseline_";
        for (const auto& [name, time] : times_) {
            if (name.rfind(kBaseline, 0) != 0) continue;
            const std::string measured = "BM_" + name.substr(kBaseline.size());
            auto found = times_.find(measured);
            if (found != times_.end() && time > 0)
                std::printf("ratio %s / %s: %.2f\n", measured.c_str(), name.c_str(), found->second / time);
        }
    }

    // Owned by the benchmark library.
    benchmark::BenchmarkReporter* display_ = benchmark::CreateDefaultDisplayReporter();
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
