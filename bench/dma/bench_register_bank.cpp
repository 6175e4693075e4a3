// The dispatch of every register access of the DMA controller: a read by
// offset, beside calling the register's accessor through the bank.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/support/allocation_counter.h"
#include "dma/regs/register_bank.h"

namespace {

constexpr std::uint32_t kChannel7Status = 0x1704;

void BM_Baseline_DmaRegsReadByOffset(benchmark::State& state) {
    auto bank = std::make_unique<UvoDmacRegs>();
    UvoDmacRegs& regs = *bank;
    benchmark::DoNotOptimize(regs);
    for (auto _ : state) benchmark::DoNotOptimize(regs.read_DMACH7_CH_STATUS());
}
BENCHMARK(BM_Baseline_DmaRegsReadByOffset);

void BM_DmaRegsReadByOffset(benchmark::State& state) {
    auto bank = std::make_unique<UvoDmacRegs>();
    UvoDmacRegs& regs = *bank;
    std::uint32_t offset = kChannel7Status;
    benchmark::DoNotOptimize(regs);
    const uint64_t before = bench::gAllocations;
    for (auto _ : state) {
        benchmark::DoNotOptimize(offset);
        benchmark::DoNotOptimize(regs.readRegisterByOffset(offset));
    }
    bench::reportAllocations(state, "allocs_per_read", before);
}
BENCHMARK(BM_DmaRegsReadByOffset);

}  // namespace
