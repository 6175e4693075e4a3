// The simulation engine benchmarks build components with: the program's own
// simulation controller, started under the benchmark's name on first use.
// A benchmark that uses it links zrk_bench_engine and defines sc_main.
#pragma once

namespace loom {
class SimulationEngine;
}

namespace bench {

loom::SimulationEngine* simulationEngine(const char* benchmarkName);

}  // namespace bench
