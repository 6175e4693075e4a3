// A trace plug-in whose start never returns, for the end-to-end tests: a
// start-up step that blocks, as an open that waits or a device that does not
// answer would. It says so on standard output first.
#include "rvx/rvx_trace_plugin.h"

#include <cstdio>

#include <unistd.h>

extern "C" int32_t rvx_trace_plugin_init(const rvx::rvx_trace_plugin_host*) {
    std::puts("stalling plug-in: started");
    std::fflush(stdout);
    for (;;) pause();
}
