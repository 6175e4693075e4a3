// What the command line decided for this process's run.
#pragma once

#include "debug/core/params.h"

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
};

rvx_session& rvx_get_session();

}  // namespace rvx
