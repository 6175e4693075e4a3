// What the program a socket benchmark talks to spends, read from
// /proc/PID/stat, as counters per operation.
#pragma once

#include <benchmark/benchmark.h>
#include <sys/types.h>

namespace zrkbench {

// The program's page faults and CPU time so far.
struct ProgramUsage {
    double pageFaults = 0;
    double cpuSeconds = 0;
};

ProgramUsage usageOf(pid_t pid);

// Sets the counters page_faults and program_cpu_us: what the program spent
// per iteration since `before`.
void reportUsage(benchmark::State& state, pid_t pid, const ProgramUsage& before);

}  // namespace zrkbench
