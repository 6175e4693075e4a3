// A trace plug-in whose start never returns, for the end-to-end tests: a
// start-up step that blocks, as an open that waits or a device that does not
// answer would. It says so on standard output first. Its start holds the
// plug-in's own lock, which one of its static destructors takes as well: a
// plug-in must never be ended while its start still runs.
#include "rvx/rvx_trace_plugin.h"

#include <cstdio>
#include <mutex>

#include <unistd.h>

namespace {

std::mutex g_state;

struct State {
    ~State() { const std::lock_guard<std::mutex> lock(g_state); }
};

State g_ending;

}  // namespace

extern "C" int32_t rvx_trace_plugin_init(const rvx::rvx_trace_plugin_host*) {
    const std::lock_guard<std::mutex> lock(g_state);
    std::puts("stalling plug-in: started");
    std::fflush(stdout);
    for (;;) pause();
}
