// A memory-to-memory copy of 1 MiB by channel 0 through qfxbus_m0, from the
// ENABLECMD write to the channel's done interrupt, beside a baseline that
// does a unit's work and nothing else: two SystemC threads on the channel's
// clock, a reader that copies each unit into a byte ring, wakes the writer
// and waits a cycle, and a writer that copies it out and waits a cycle. The
// argument is the unit size in bytes (8, or 4 as the default configuration
// moves). No consumer listens to any trace source. The delta cycles per unit
// show kernel work a change adds beside the time; the counters leave out a
// first copy, which makes what the channel and the bus make on first use.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include <systemc>

#include "bench/dma/dma_elaboration.h"
#include "bench/support/allocation_counter.h"
#include "bus/slave/bus_slave.h"
#include "framework/connect/behaviour_binding.h"
#include "framework/protocol/signal_port.h"

namespace {

constexpr uint64_t kCopyBytes = 1u << 20;
constexpr uint64_t kSource = 0;
constexpr uint64_t kDestination = kCopyBytes;
constexpr uint64_t kChannel0 = 0x1000;
// Channel register offsets and CH_CTRL fields.
constexpr uint64_t kCmd = 0x00, kIntrEn = 0x08, kCtrl = 0x0C, kSrcAddr = 0x10, kDesAddr = 0x18, kXSize = 0x20,
                   kXSizeHi = 0x24, kXAddrInc = 0x30;
constexpr uint32_t kContinue = 1u << 9;
constexpr uint32_t kDoneAtEnd = 1u << 21;

// The memory on qfxbus_m0 and the done interrupt of channel 0, which ends
// each run of the simulation.
class CopyRig {
public:
    CopyRig() : ram_("bench_dma:copy_ram", nullptr, uint64_t{1} << 32, 3), memory_(2 * kCopyBytes) {
        ram_.setAccess(0, ~0ul, qfx::ACCESS_READ_WRITE, qfx::DO_DATA_ACCESS);
        ram_.provideReadWriteStorage(0, memory_.size(), memory_.data());
        uvo_dmac& dmac = bench_dma::controller();
        dmac.findPort("qfxbus_m0")->connectTo(&ram_.busPort());
        loom::bindBehaviour<&CopyRig::onIrq>(irq_.connector.setValue, this);
        irq_.connectTo(dmac.findPort("irq_channel[0]"));
        for (size_t k = 0; k < kCopyBytes; ++k) memory_[kSource + k] = static_cast<uint8_t>(k * 7 + 3);
    }

    // One copy of `units` units of 2^transize bytes, run to its interrupt.
    void copy(uint32_t transize, uint32_t units) {
        write(kCtrl, transize | kContinue | kDoneAtEnd);
        write(kSrcAddr, static_cast<uint32_t>(kSource));
        write(kDesAddr, static_cast<uint32_t>(kDestination));
        write(kXSize, (units & 0xFFFF) | (units & 0xFFFF) << 16);
        write(kXSizeHi, (units >> 16) | (units >> 16) << 16);
        write(kXAddrInc, 0x00010001);
        write(kIntrEn, 1);
        done_ = false;
        write(kCmd, 1);
        while (!done_) sc_core::sc_start();
        // Clearing STAT_DONE lowers the interrupt for the next copy.
        write(0x04, 1u << 16);
    }

    bool copied() const {
        return std::memcmp(memory_.data() + kSource, memory_.data() + kDestination, kCopyBytes) == 0;
    }

private:
    static void write(uint64_t offset, uint32_t value) {
        bench_dma::controller().writeRegister(kChannel0 + offset, value, true, true, false);
    }
    void onIrq(loom::SignalState state) {
        if (state != loom::SignalState::Asserted) return;
        done_ = true;
        sc_core::sc_pause();
    }

    qfx::BusSlave ram_;
    std::vector<uint8_t> memory_;
    loom::Signal irq_;
    bool done_ = false;
};

CopyRig& rig() {
    static CopyRig instance;
    return instance;
}

// The copy's goal: at most 1.03 times what it cost at 75905e6, whose copy
// took 3.13 times (8-byte units) and 2.86 times (4-byte units) the
// baseline's time (interleaved medians of five runs each, at load 12).
constexpr double kGoalOfOldCost = 1.03;
double oldCostXBaseline(uint32_t unitBytes) {
    return unitBytes == 8 ? 3.13 : 2.86;
}

// Host seconds of one memcpy of the copy's bytes, for the ratio counter.
double memcpySeconds() {
    std::vector<uint8_t> from(kCopyBytes, 1), to(kCopyBytes);
    // Seen by the barrier below, so that no copy into it is dead.
    benchmark::DoNotOptimize(to.data());
    constexpr int kRounds = 64;
    const auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < kRounds; ++k) {
        std::memcpy(to.data(), from.data(), to.size());
        benchmark::ClobberMemory();
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count() / kRounds;
}

void BM_DmaCopy(benchmark::State& state) {
    const auto unitBytes = static_cast<uint32_t>(state.range(0));
    const uint32_t transize = unitBytes == 8 ? 3 : 2;
    CopyRig& copier = rig();
    const auto units = static_cast<uint32_t>(kCopyBytes / unitBytes);
    copier.copy(transize, units);
    const uint64_t before = bench::gAllocations;
    const sc_core::sc_time simulatedBefore = sc_core::sc_time_stamp();
    const sc_dt::uint64 deltasBefore = sc_core::sc_delta_count();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) copier.copy(transize, units);
    // Taken before the counters below allocate.
    const uint64_t allocations = bench::gAllocations - before;
    const sc_dt::uint64 deltas = sc_core::sc_delta_count() - deltasBefore;
    const std::chrono::duration<double> host = std::chrono::steady_clock::now() - start;
    const double simulated = (sc_core::sc_time_stamp() - simulatedBefore).to_seconds();
    const double perCopy = host.count() / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kCopyBytes));
    state.counters["x_memcpy_per_byte"] = perCopy / memcpySeconds();
    state.counters["simulated_MB_per_host_s"] =
        simulated > 0
            ? static_cast<double>(kCopyBytes) * static_cast<double>(state.iterations()) / 1e6 / host.count()
            : 0.0;
    const double unitsCopied = static_cast<double>(state.iterations()) * units;
    state.counters["allocs_per_unit"] = static_cast<double>(allocations) / unitsCopied;
    state.counters["deltas_per_unit"] = static_cast<double>(deltas) / unitsCopied;
    state.counters["goal_x_baseline"] = kGoalOfOldCost * oldCostXBaseline(unitBytes);
    if (!copier.copied()) state.SkipWithError("the destination differs from the source");
}
BENCHMARK(BM_DmaCopy)->Arg(8)->Arg(4)->Unit(benchmark::kMillisecond);

// The baseline's two threads, spawned on first use into the benchmarks'
// elaboration, and the bytes they copy.
class BaselineCopier {
public:
    BaselineCopier() : from_(kCopyBytes), to_(kCopyBytes) {
        bench_dma::controller();
        for (size_t k = 0; k < kCopyBytes; ++k) from_[k] = static_cast<uint8_t>(k * 7 + 3);
        sc_core::sc_spawn([this] { read(); }, "bench_dma_baseline_reader");
        sc_core::sc_spawn([this] { write(); }, "bench_dma_baseline_writer");
        // Both threads start and wait for a copy (the simulation's first start
        // when no other benchmark ran before).
        sc_core::sc_start(sc_core::SC_ZERO_TIME);
    }

    void copy(uint32_t unitBytes) {
        unit_ = unitBytes;
        done_ = false;
        start_.notify(sc_core::SC_ZERO_TIME);
        while (!done_) sc_core::sc_start();
    }

    bool copied() const { return from_ == to_; }

private:
    // The controller's clock: 25 MHz.
    static constexpr double kCycleNs = 40.0;
    // As much as channel 0 holds: 16 beats of 8 bytes.
    static constexpr uint32_t kRingBytes = 128;

    void read() {
        for (;;) {
            sc_core::wait(start_);
            for (size_t at = 0; at < kCopyBytes;) {
                if (kRingBytes - fill_ >= unit_) {
                    for (uint32_t k = 0; k < unit_; ++k)
                        ring_[(head_ + fill_ + k) % kRingBytes] = from_[at + k];
                    fill_ += unit_;
                    at += unit_;
                    unitRead_.notify();
                }
                sc_core::wait(kCycleNs, sc_core::SC_NS);
            }
        }
    }

    void write() {
        for (;;) {
            sc_core::wait(start_);
            for (size_t at = 0; at < kCopyBytes;) {
                if (fill_ < unit_) {
                    sc_core::wait(unitRead_);
                    continue;
                }
                for (uint32_t k = 0; k < unit_; ++k) to_[at + k] = ring_[(head_ + k) % kRingBytes];
                head_ = (head_ + unit_) % kRingBytes;
                fill_ -= unit_;
                at += unit_;
                sc_core::wait(kCycleNs, sc_core::SC_NS);
            }
            done_ = true;
            sc_core::sc_pause();
        }
    }

    std::vector<uint8_t> from_, to_;
    std::array<uint8_t, kRingBytes> ring_{};
    uint32_t head_ = 0, fill_ = 0, unit_ = 8;
    sc_core::sc_event start_, unitRead_;
    bool done_ = false;
};

void BM_Baseline_DmaCopy(benchmark::State& state) {
    const auto unitBytes = static_cast<uint32_t>(state.range(0));
    static BaselineCopier copier;
    copier.copy(unitBytes);
    const sc_dt::uint64 deltasBefore = sc_core::sc_delta_count();
    for (auto _ : state) copier.copy(unitBytes);
    const double unitsCopied =
        static_cast<double>(state.iterations()) * static_cast<double>(kCopyBytes / unitBytes);
    state.counters["deltas_per_unit"] =
        static_cast<double>(sc_core::sc_delta_count() - deltasBefore) / unitsCopied;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kCopyBytes));
    if (!copier.copied()) state.SkipWithError("the destination differs from the source");
}
BENCHMARK(BM_Baseline_DmaCopy)->Arg(8)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
