// A trace plug-in for the end-to-end tests that finishes only at its end, as
// a library in a process that exits normally does: it writes one line for
// each debug interface through a std::ofstream it never flushes, then its
// summary from an atexit handler and from a static destructor, which closes
// the stream. The file is ZRK_TEST_SUMMARY_FILE; a plug-in that never ends
// leaves it cut short. Optional, for the ends the tests hold or count:
// - ZRK_TEST_SUMMARY_HOLD, a FIFO: the atexit handler first says
//   "summary plug-in: ending" on standard error, then waits for one byte
//   from the FIFO;
// - ZRK_TEST_SUMMARY_ECHO: the static destructor prints the summary on
//   standard output too;
// - ZRK_TEST_SUMMARY_STREAM: a file the static destructor prints the summary
//   to as well, through a C stream opened at the start and never flushed;
// - ZRK_TEST_SUMMARY_ENDS: a file its destructor function appends a line to
//   each time it runs;
// - ZRK_TEST_SUMMARY_THROW: its start throws once it has done all the above.
#include "rvx/rvx_trace_plugin.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

namespace {

struct Summary {
    std::ofstream out;
    std::FILE* stream = nullptr;
    int interfaces = 0;
    ~Summary() {
        out << "summary: " << interfaces << " debug interfaces\n";
        if (std::getenv("ZRK_TEST_SUMMARY_ECHO")) std::printf("summary: %d debug interfaces\n", interfaces);
        if (stream) std::fprintf(stream, "summary: %d debug interfaces\n", interfaces);
    }
};

Summary g_summary;

void hold_the_end(const char* fifo) {
    std::fputs("summary plug-in: ending\n", stderr);
    std::fflush(stderr);
    const int fd = ::open(fifo, O_RDONLY);
    char byte = 0;
    while (fd >= 0 && ::read(fd, &byte, 1) < 0 && errno == EINTR) {
    }
    if (fd >= 0) ::close(fd);
}

void write_at_exit() {
    if (const char* fifo = std::getenv("ZRK_TEST_SUMMARY_HOLD")) hold_the_end(fifo);
    g_summary.out << "atexit: the run ended\n";
}

__attribute__((destructor)) void note_the_end() {
    const char* file = std::getenv("ZRK_TEST_SUMMARY_ENDS");
    const int fd = file ? ::open(file, O_WRONLY | O_APPEND | O_CREAT, 0644) : -1;
    if (fd < 0) return;
    static const char kLine[] = "destructor function: ran\n";
    [[maybe_unused]] const ssize_t written = ::write(fd, kLine, sizeof kLine - 1);
    ::close(fd);
}

}  // namespace

extern "C" int32_t rvx_trace_plugin_init(const rvx::rvx_trace_plugin_host* host) {
    const char* file = std::getenv("ZRK_TEST_SUMMARY_FILE");
    if (!file) return 1;
    g_summary.out.open(file);
    if (const char* stream = std::getenv("ZRK_TEST_SUMMARY_STREAM"))
        g_summary.stream = std::fopen(stream, "w");
    for (const auto& entry : *host->debug_interfaces) {
        g_summary.out << "interface: " << entry.first << '\n';
        ++g_summary.interfaces;
    }
    std::atexit(write_at_exit);
    if (std::getenv("ZRK_TEST_SUMMARY_THROW")) throw std::logic_error("no summary wanted");
    return 0;
}
