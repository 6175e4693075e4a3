// What the command line decided for this process's run.
#pragma once

#include "debug/core/params.h"
#include "rvx/framework/rvx_debug_server.h"
#include "rvx/framework/rvx_image_loads.h"

#include <optional>
#include <string>
#include <vector>

namespace rvx {

struct rvx_session {
    // Checked values for the top factory's instantiate, by path below the top.
    loom::Params params;
    std::optional<double> run_time_seconds;
    bool statistics = false;
    double min_sync_latency_seconds = 0;
    // Started in this order once the tree's debug interfaces are collected.
    std::vector<std::string> trace_plugins;
    // Where the Opal debug server listens; none without --debug-server.
    std::optional<rvx_debug_server_settings> debug_server;
    // The run is held stopped at time 0 until a debugger runs it.
    bool debug_start_stopped = false;
    // Loaded in this order after the first reset, before the run.
    std::vector<rvx_image_load> loads;
};

rvx_session& rvx_get_session();

}  // namespace rvx
