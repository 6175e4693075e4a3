/*
 * Hands out the process's one simulation engine; the controller is initialized only while none is
 * set, so the name given by later calls has no effect.
 */
#include "bench/simulation/simulation_engine.h"

#include "gen/rvx_simcontroller.h"
#include "rvx/global_interface.h"
#include "rvx/rvx_layer.h"

namespace bench {

loom::SimulationEngine* simulationEngine(const char* benchmarkName) {
    rvx::rvx_simcontroller* simcontroller = rvx::rvx_simcontroller::instance();
    if (!rvx::rvx_get_simcontroller()) rvx::rvx_initialize(benchmarkName, simcontroller);
    simcontroller->get_scheduler_mapping();
    return &rvx::rvx_get_simulation_engine();
}

}  // namespace bench
