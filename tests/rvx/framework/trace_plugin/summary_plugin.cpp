// A trace plug-in for the end-to-end tests that finishes only at its end, as
// a library in a process that exits normally does: it writes one line for
// each debug interface through a std::ofstream it never flushes, then its
// summary from an atexit handler and from a static destructor, which closes
// the stream. The file is ZRK_TEST_SUMMARY_FILE; a plug-in that never ends
// leaves it cut short.
#include "rvx/rvx_trace_plugin.h"

#include <cstdlib>
#include <fstream>

namespace {

struct Summary {
    std::ofstream out;
    int interfaces = 0;
    ~Summary() { out << "summary: " << interfaces << " debug interfaces\n"; }
};

Summary g_summary;

void write_at_exit() {
    g_summary.out << "atexit: the run ended\n";
}

}  // namespace

extern "C" int32_t rvx_trace_plugin_init(const rvx::rvx_trace_plugin_host* host) {
    const char* file = std::getenv("ZRK_TEST_SUMMARY_FILE");
    if (!file) return 1;
    g_summary.out.open(file);
    for (const auto& entry : *host->debug_interfaces) {
        g_summary.out << "interface: " << entry.first << '\n';
        ++g_summary.interfaces;
    }
    std::atexit(write_at_exit);
    return 0;
}
