// Report lines written through the program's output path for standard
// streams and logs (glr::HeldOutputFile on a given descriptor) into a pipe
// that a thread reads as fast as it can, against write(2) of the same lines
// into the same kind of pipe. Counters: write(2) calls and poll(2) calls per
// line, the system calls a reader that keeps up costs.
#include "runtime/output_file.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>

namespace {

std::atomic<uint64_t> gPolls{0};

}  // namespace

// Counts the process's polls; the program's output path calls poll through here.
extern "C" int poll(struct pollfd* fds, nfds_t count, int timeout) {
    using Poll = int (*)(struct pollfd*, nfds_t, int);
    static const auto real = reinterpret_cast<Poll>(dlsym(RTLD_NEXT, "poll"));
    ++gPolls;
    return real(fds, count, timeout);
}

namespace {

// A verbose run's report line.
const std::string kLine =
    "0 s: Info: /OSCI/SystemC: zrk_tqb2.UART0: register write at 0x40004000 (DATA) value 0x00000078\n";

// The write(2) calls this process made so far.
uint64_t writeCalls() {
    std::ifstream io("/proc/self/io");
    std::string name;
    uint64_t value = 0;
    while (io >> name >> value)
        if (name == "syscw:") return value;
    return 0;
}

// A pipe whose reader drains it on a thread of its own until its writer closes.
class ReadPipe {
public:
    ReadPipe() {
        if (::pipe(ends_) != 0) ends_[0] = ends_[1] = -1;
        reader_ = std::thread([this] {
            char chunk[65536];
            while (::read(ends_[0], chunk, sizeof chunk) > 0) {
            }
        });
    }
    ~ReadPipe() {
        ::close(ends_[1]);
        reader_.join();
        ::close(ends_[0]);
    }
    int writer() const { return ends_[1]; }

private:
    int ends_[2];
    std::thread reader_;
};

template <class WriteLine>
void measureLines(benchmark::State& state, int writer, WriteLine writeLine) {
    const uint64_t writesBefore = writeCalls();
    const uint64_t pollsBefore = gPolls.load();
    for (auto _ : state)
        if (!writeLine(writer)) state.SkipWithError("the write failed");
    const auto perLine = [&](uint64_t count) {
        return benchmark::Counter(static_cast<double>(count), benchmark::Counter::kAvgIterations);
    };
    state.counters["writes_per_line"] = perLine(writeCalls() - writesBefore);
    state.counters["polls_per_line"] = perLine(gPolls.load() - pollsBefore);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kLine.size()));
}

void BM_HeldOutputPipe(benchmark::State& state) {
    ReadPipe pipe;
    glr::HeldOutputFile output(glr::HeldOutputFile::GivenDescriptor{pipe.writer()});
    measureLines(state, pipe.writer(), [&](int) { return output.write(kLine.data(), kLine.size()); });
}
BENCHMARK(BM_HeldOutputPipe);

void BM_Baseline_HeldOutputPipe(benchmark::State& state) {
    ReadPipe pipe;
    measureLines(state, pipe.writer(), [](int writer) {
        return ::write(writer, kLine.data(), kLine.size()) == static_cast<ssize_t>(kLine.size());
    });
}
BENCHMARK(BM_Baseline_HeldOutputPipe);

}  // namespace
