// The simulation engine the networking benchmarks build components with:
// the program's own simulation controller, made on first use.
#pragma once

#include "gen/rvx_simcontroller.h"
#include "rvx/global_interface.h"
#include "rvx/rvx_layer.h"

inline loom::SimulationEngine* netBenchEngine() {
    rvx::rvx_simcontroller* simcontroller = rvx::rvx_simcontroller::instance();
    if (!rvx::rvx_get_simcontroller()) rvx::rvx_initialize("bench_net", simcontroller);
    simcontroller->get_scheduler_mapping();
    return &rvx::rvx_get_simulation_engine();
}
